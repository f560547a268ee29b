#include "app/Lapsmith.h"

#include "app/CommandLine.h"
#include "app/GlobalShortcuts.h"
#include "app/InstanceBus.h"
#include "app/RemoteControl.h"
#include "stopwatch/StopwatchSession.h"
#include "common/RemoteCommands.h"
#include "app/ScriptedActions.h"
#include "app/ShutdownSignals.h"
#include "app/StopwatchBus.h"
#include "common/OrvantaLib.h"
#include "common/OrvantaLibGui.h"
#include "common/ProgramFile.h"
#include "export/ExportCommand.h"
#include "i18n/OrvantaLanguages.h"
#include "settings/AppIniClass.h"
#include "settings/Autostart.h"
#include "settings/StartupState.h"
#include "stopwatch/TimeText.h"
#include "ui/main/Main.h"
#include "ui/widgets/OrvantaTheme.h"

#include <QApplication>
#include <QFile>
#include <QLocale>

#ifdef __GLIBC__
#include <malloc.h>
#endif

void removeAutostartEntry()
{
    unregisterAutostart();
}

namespace {

// "--export": the stored laps written out without a window (and without a display); -1 when not
// asked for.
int runExportIfAsked(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine switches = parseCommandLine(arguments);
    if (!switches.exportLaps)
        return -1;
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lapsmith"));
    QCoreApplication::setOrganizationName(QStringLiteral("Orvanta"));
    return runLapExportCommand(switches.exportFormat, switches.exportFile, DataFileLocation::findForProgram(),
                               Clock::reading(), stdout, stderr);
}

} // namespace

int lapsmithMain(int argc, char **argv)
{
#ifdef __GLIBC__
    // Every save of a long lap list builds megabytes of file text and drops them again. Blocks
    // of a megabyte and more get pages of their own, given back the moment they are freed;
    // otherwise the C library raises that limit after the first such block and keeps the freed
    // space as the program's own.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
    if (const int exitCode = runExportIfAsked(argc, argv); exitCode >= 0)
        return exitCode;
    // On X11, Qt hands each frame to the X server in shared memory and then waits for the server
    // to finish reading it before the next frame is painted: a round trip for each of the up to a
    // hundred refreshes a second, which costs more than sending the few changed digits over the
    // socket. Whoever sets the variable decides for themselves.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    int remoteMessage = 0; // "--remote" with no copy running: run here once the state is restored
    if (const std::optional<int> remoteResult = runRemoteControl(argc, argv, &remoteMessage))
        return *remoteResult;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lapsmith"));
    QApplication::setOrganizationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationVersion(appVersion());
    // The name of the desktop entry: the Wayland app id, and how docks and task bars find the
    // entry and its icon for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.orvanta.Lapsmith"));
    QApplication::setQuitOnLastWindowClosed(false);

    orvantaLibStartup();
    // The program's objects, made once and handed to the window, which hands them on.
    LanguageCatalog languages;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    AppIni store;
    const bool settingsRead = openProgramStore(store);
    OrvantaTheme theme;
    const AppContext context{&store, &languages, &theme};
    const CommandLine switches = parseCommandLine(arguments);
    const StartupState startup{userDocumentsFolder(), switches.close, switches.start, switches.stop, switches.reset};
    setTimeSeparator(localeTimeSeparator(QLocale::system()));
    if (!settingsRead && !startup.close)
        showErrorReport(nullptr, store.errorString()); // before the window exists

    int result = 0;
    {
        auto *mainForm = new MainWindow(startup, context);
        mainForm->setStateOwnership(takeStateOwnership);
        if (switches.uninstall)
            removeAutostartEntry();
        // Qt gives no path when the program's folder is named in bytes that are not text; the
        // name's own bytes still tell the copies of one program file apart.
        QString programFilePath = QCoreApplication::applicationFilePath();
        if (programFilePath.isEmpty())
            programFilePath = QFile::decodeName(programFileNativePath());
        if (startup.close) {
            // Every other instance of this program file is told to exit; this one ends without a
            // window and without touching the stored state.
            InstanceBus::findInstances(programFilePath, true);
        } else {
            // Listening before the window is shown: an instance started at the same moment finds
            // this one, so the two never both take the stored state. Without the bus this instance
            // runs on its own.
            InstanceBus instances(programFilePath, mainForm);
            instances.setStatusProvider([mainForm] {
                mainForm->session()->sampleNow(); // up to now also where the display waits a second
                return stopwatchStatus(mainForm->session()->stopwatch(), mainForm->session()->ownsState());
            });
            // Outside commands that name a stopwatch run on that one, as its own keys would.
            const auto runOn = [mainForm](int index, int message) {
                mainForm->runRemoteCommand(message, kRemoteMarker1, kRemoteMarker2, index);
            };
            instances.setNamedCommands(namedCommandsFor(mainForm->stopwatches(), runOn));
            instances.listen();
            mainForm->applySystemSettings();
            if (startup.stop)
                postRemoteCommand(mainForm, kRemoteStop);
            if (startup.reset)
                postRemoteCommand(mainForm, kRemoteReset);
            if (startup.start)
                postRemoteCommand(mainForm, kRemoteStart);
            if (remoteMessage != 0)
                postRemoteCommand(mainForm, remoteMessage);
            mainForm->show();
            // Only the copy that owns the stored state is on the session bus (the state is taken at the first showing).
            LapsmithBusService busService;
            if (mainForm->session()->ownsState())
                busService.start(mainForm->stopwatches(), runOn);
            GlobalShortcuts globalShortcuts([mainForm](int message) { sendRemoteCommand(mainForm, message); });
            globalShortcuts.setLanguages(&languages);
            QObject::connect(&globalShortcuts, &GlobalShortcuts::problemsFound, [](const QStringList &problems) {
                for (const QString &problem : problems)
                    qWarning().noquote() << problem;
            });
            if (mainForm->session()->ownsState()) {
                for (const QString &problem : globalShortcuts.apply(readGlobalKeys(store)))
                    qWarning().noquote() << problem;
                mainForm->setGlobalKeys(&globalShortcuts);
            }
            ShutdownSignals shutdownSignals;
            ScriptedActions script(qEnvironmentVariable("LAPSMITH_SCRIPT"), [mainForm] { return mainForm->commands(); }, nullptr);
            result = QApplication::exec();
            mainForm->setGlobalKeys(nullptr);
        }
        delete mainForm;
    }
    return result;
}
