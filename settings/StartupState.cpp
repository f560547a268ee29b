#include "settings/StartupState.h"

#include "app/CommandLine.h"
#include "common/OrvantaLib.h"
#include "settings/AppIniClass.h"
#include "settings/DataFileLocation.h"

#include <QStandardPaths>

QString documentsFolderPath;
bool closeRequested = false;
bool startRequested = false;
bool stopRequested = false;
bool resetRequested = false;

bool appIniClassStartup(const QStringList &arguments)
{
    if (!appIni)
        appIni = new AppIni;
    documentsFolderPath = joinPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QString());
    // Decided once, before anything is read: the same file for the whole run.
    const bool ok = appIni->setDataFile(DataFileLocation::findForProgram());
    const CommandLine switches = parseCommandLine(arguments);
    closeRequested = switches.close;
    startRequested = switches.start;
    stopRequested = switches.stop;
    resetRequested = switches.reset;
    return ok;
}

void appIniClassShutdown()
{
    delete appIni;
    appIni = nullptr;
}
