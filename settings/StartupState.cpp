#include "settings/StartupState.h"

#include "app/CommandLine.h"
#include "common/OrvantaLib.h"
#include "settings/AppIniClass.h"

#include <QFileInfo>
#include <QStandardPaths>

QString programFolder;
QString documentsFolderPath;
bool closeRequested = false;
bool startRequested = false;
bool stopRequested = false;
bool resetRequested = false;

bool appIniClassStartup(const QString &programFilePath, const QStringList &arguments)
{
    if (!appIni)
        appIni = new AppIni;
    programFolder = joinPath(QFileInfo(programFilePath).absolutePath(), QString());
    documentsFolderPath = joinPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QString());
    const bool ok = appIni->setIniFileName(joinPath(programFolder, QStringLiteral("Data.ini")));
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
