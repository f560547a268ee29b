#include "settings/StartupState.h"

#include "app/CommandLine.h"
#include "common/OrvantaLib.h"
#include "settings/AppIniClass.h"

#include <QFileInfo>
#include <QStandardPaths>

QString ProgramFolder;
QString DocumentsFolder;
bool CloseRequested = false;
bool StartRequested = false;
bool StopRequested = false;
bool ResetRequested = false;

bool AppIniClassStartup(const QString &programFilePath, const QStringList &arguments)
{
    if (!AppIni)
        AppIni = new TAppIni;
    ProgramFolder = JoinPath(QFileInfo(programFilePath).absolutePath(), QString());
    DocumentsFolder = JoinPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QString());
    const bool ok = AppIni->SetIniFileName(JoinPath(ProgramFolder, QStringLiteral("Data.ini")));
    const TCommandLine switches = ParseCommandLine(arguments);
    CloseRequested = switches.close;
    StartRequested = switches.start;
    StopRequested = switches.stop;
    ResetRequested = switches.reset;
    return ok;
}

void AppIniClassShutdown()
{
    delete AppIni;
    AppIni = nullptr;
}
