#include "app/Lapsmith.h"

#include "app/CommandLine.h"
#include "app/InstanceBus.h"
#include "app/RemoteCommands.h"
#include "app/ShutdownSignals.h"
#include "common/OrvantaLib.h"
#include "common/OrvantaLibGui.h"
#include "i18n/OrvantaLanguages.h"
#include "settings/AppIniClass.h"
#include "settings/Autostart.h"
#include "settings/StartupState.h"
#include "stopwatch/TimeText.h"
#include "ui/main/Main.h"

#include <QApplication>
#include <QLocale>

void RemoveAutostartEntry()
{
    UnregisterAutostart();
}

int LapsmithMain(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lapsmith"));
    QApplication::setOrganizationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationVersion(AppVersion());
    QApplication::setQuitOnLastWindowClosed(false);

    OrvantaLibStartup();
    orvantaLanguagesStartup();
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool settingsRead = AppIniClassStartup(QCoreApplication::applicationFilePath(), arguments);
    SetTimeSeparator(LocaleTimeSeparator(QLocale::system()));
    if (!settingsRead && !CloseRequested)
        ShowErrorReport(AppIni->errorString());

    int result = 0;
    {
        auto *mainForm = new TMainForm;
        if (ParseCommandLine(arguments).uninstall)
            RemoveAutostartEntry();
        const QString programFilePath = QCoreApplication::applicationFilePath();
        if (CloseRequested) {
            // Every other instance of this program file is told to exit; this one ends without a
            // window and without touching the stored state.
            InstanceBus::findInstances(programFilePath, true);
        } else {
            // Listening before the window is shown: an instance started at the same moment finds
            // this one, so the two never both take the stored state. Without the bus this instance
            // runs on its own.
            InstanceBus instances(programFilePath, mainForm);
            instances.listen();
            mainForm->ApplySystemSettings();
            if (StopRequested)
                PostRemoteCommand(mainForm, WM_REMOTE_STOP);
            if (ResetRequested)
                PostRemoteCommand(mainForm, WM_REMOTE_RESET);
            if (StartRequested)
                PostRemoteCommand(mainForm, WM_REMOTE_START);
            mainForm->show();
            TShutdownSignals shutdownSignals;
            result = QApplication::exec();
        }
        delete mainForm;
    }
    AppIniClassShutdown();
    orvantaLanguagesShutdown();
    return result;
}
