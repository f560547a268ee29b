#include "ui/main/Main.h"

#include "common/RemoteCommands.h"
#include "common/OrvantaLib.h"
#include "common/OrvantaLibGui.h"
#include "common/ProductInfo.h"
#include "i18n/OrvantaLanguages.h"
#include "settings/AppIniClass.h"
#include "settings/Autostart.h"
#include "settings/FormPlacement.h"
#include "stopwatch/StopwatchSession.h"
#include "stopwatch/StopwatchSet.h"
#include "ui/floating/Floating.h"
#include "ui/widgets/Accessibility.h"
#include "ui/main/FloatingCompanion.h"
#include "ui/main/HintTracker.h"
#include "ui/main/LanguageMenu.h"
#include "ui/main/LapListOptions.h"
#include "ui/main/MessageBar.h"
#include "ui/main/MetronomeOption.h"
#include "ui/widgets/OrvantaTheme.h"
#include "ui/main/OutsideCommands.h"
#include "ui/main/ResultsCommands.h"
#include "ui/main/SessionNotices.h"
#include "ui/widgets/StopwatchActions.h"
#include "ui/widgets/SvgIcon.h"
#include "ui/main/StopwatchDeck.h"
#include "ui/main/StopwatchView.h"
#include "ui/main/TimeFormatOption.h"
#include "ui/main/WindowCommands.h"
#include "ui/main/WindowModes.h"
#include "ui/main/WindowOptions.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QTimer>
#include <QWindow>

using namespace Qt::StringLiterals;

MainWindow::MainWindow(const StartupState &startup, const AppContext &context, Dialogs *dialogs, QWidget *parent)
    : OrvantaForm(context.languages, parent)
    , m_store(context.store)
    , m_ownTheme(context.theme ? nullptr : std::make_unique<OrvantaTheme>())
    , m_theme(context.theme ? context.theme : m_ownTheme.get())
    , m_closing(startup.close)
{
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(productName());
    setWindowIcon(svgFileIcon(QStringLiteral(":/icons/lapsmith.svg")));
    QFont font(QStringLiteral("Tahoma"), 8);
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    setFont(font);
    m_set = new StopwatchSet(this);
    m_messageBar = new MessageBar(this);
    m_deck = new StopwatchDeck(m_set, m_messageBar, dialogs, this);
    m_results = new ResultsCommands(view(), startup.documentsFolder, dialogs, this);
    m_commands = new WindowCommands(this, view()->actions(), m_results, m_deck);
    m_menus = m_commands->createMenus(menuBar());
    // The lap list's options, in its menu, for every stopwatch of the window.
    m_lapOptions = new LapListOptions(m_deck, m_store, [this](bool written) { reportOptionWrite(written); }, this);
    m_commands->setLapOptions(m_lapOptions->items());
    connect(m_deck, &StopwatchDeck::lapMenuRequested, m_menus.last(), [this](const QPoint &at) { m_menus.last()->popup(at); });
    createToolBar();
    createMessageBar();
    // The window opens with the keyboard on Start/Stop, so that Space starts and stops (set once
    // the panels have their final parents: moving a widget takes its focus away).
    view()->focusStartButton();
    auto timer = [this](const QString &name, void (MainWindow::*slot)()) {
        auto *t = new QTimer(this);
        t->setObjectName(name);
        t->setSingleShot(true);
        connect(t, &QTimer::timeout, this, slot);
        return t;
    };
    m_recheckTimer = timer(u"tmrRecheckAfterShow"_s, &MainWindow::recheckAfterShow);
    m_optionsSaveTimer = timer(u"tmrLasySaveOptions"_s, &MainWindow::saveOptions);
    m_optionsSaveTimer->setInterval(5000);
    resize(564, 522 + menuBar()->sizeHint().height());
    applyLanguage();
    setUp();
}

MainWindow::~MainWindow()
{
    saveAndStop();
}

void MainWindow::setUp()
{
    if (m_closing)
        return;
    if (m_store) {
        // From here on this thread never makes or writes the file itself: the store's writer does.
        m_store->startWriter();
        m_notices->watchStore(m_store);
    }
    m_metronome = new MetronomeOption(command("miMetronomeOn"), m_deck, m_store, [this](bool written) { reportOptionWrite(written); }, this);
    m_set->setStore(m_store);
    // The stored time format shows from the start, in every stopwatch.
    m_timeFormat = new TimeFormatOption({command("miTimeFormatHundredths"), command("miTimeFormatTenths"),
                                         command("miTimeFormatSeconds"), command("miTimeFormatMilliseconds")},
                                        m_set, m_store, [this](bool written) { reportOptionWrite(written); }, this);
    m_timeFormat->restore();
    connect(m_deck, &StopwatchDeck::titleChanged, this, &QWidget::setWindowTitle);
    connect(m_deck, &StopwatchDeck::clicked, this, [this] { setFullScreen(false); });
    connect(m_deck, &StopwatchDeck::digitsFitted, this, &MainWindow::chooseRefreshInterval);
    connect(m_deck, &StopwatchDeck::lapsPaneResized, this, &MainWindow::restartOptionsSave);
    connect(m_deck, &StopwatchDeck::selectedViewChanged, m_results, &ResultsCommands::setView);
    connect(m_deck, &StopwatchDeck::selectedViewChanged, this, [this](StopwatchView *shown) {
        m_commands->setStopwatch(shown->actions());
        chooseRefreshInterval();
    });

    (new LanguageMenu(m_menus.at(3), languages(), m_store, [this](bool written) { reportOptionWrite(written); }))->build();
    session()->reset();

    *m_theme = makeOrvantaTheme(isWin8OrLater(), palette().color(QPalette::Base));
    m_deck->setTheme(m_theme);
    m_deck->setLineColor(m_theme->selected.line);

    // The hints of both windows show in the program's own tooltip.
    new HintTracker(this);
    m_floating = new FloatingCompanion(m_deck, m_messageBar, m_store, m_theme, this, [this] { chooseRefreshInterval(); }, [this] {
        // Ending the program closes every window: the floating one stays chosen for next time.
        if (!m_quitting) {
            command("miShowFloatingWindow")->setChecked(false);
            restartOptionsSave();
        }
    });

    command("actAutostart")->setChecked(isAutostartRegistered());
    readWindowOptions(m_store, this, &m_lapsHeight, command("miShowFloatingWindow"));
    qApp->installEventFilter(this);
}

void MainWindow::onFirstShow()
{
    // The floating window is built here, when the option shows it, or when first asked for.
    if (command("miShowFloatingWindow")->isChecked() && m_floating)
        m_floating->setVisible(true);
    if (QWindow *window = windowHandle())
        connect(window, &QWindow::screenChanged, this, [this] { applySystemSettings(); });
    // The splitter has its real height only now; the stored pane height can be applied exactly.
    view()->setLapsPaneHeight(m_lapsHeight);
    keepInWorkAreaOnceFramed(this);
    // The stored state belongs to this instance only when no other one of this program file runs
    // and it holds the lock beside the settings file, kept until the window's last save.
    const QString dataFileName = m_store ? m_store->dataFile().filePath() : QString();
    m_deck->restore(!m_takeStateOwnership || m_takeStateOwnership(this, dataFileName));
    if (m_metronome)
        m_metronome->restore();
    if (m_store)
        setStayOnTop(m_store->readBool(QStringLiteral("StayOnTop"), m_modes->isStayOnTop()));
    m_recheckTimer->setInterval(50);
    m_recheckTimer->start();
}

void MainWindow::recheckAfterShow()
{
    m_recheckTimer->stop();
    view()->layoutTimePanel();
    if (m_recheckTimer->interval() == 200) {
        keepLapsPaneHeight();
        return;
    }
    m_recheckTimer->setInterval(200);
    m_recheckTimer->start();
}

void MainWindow::saveAndStop()
{
    if (m_closing)
        return;
    qApp->removeEventFilter(this);
    // A line still being edited (a lap's note) is taken as its focus leaving it would take it.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    // The refresh loop ends, and the last state is on disk, before anything of the window goes away.
    m_set->shutdown();
    saveOptions();
    if (m_floating)
        m_floating->destroyWindow();
    // The program ends with everything on disk.
    if (m_store)
        m_store->waitForWrites();
}

bool MainWindow::event(QEvent *event)
{
    if (event->type() == RemoteCommandEvent::eventType()) {
        const auto *command = static_cast<RemoteCommandEvent *>(event);
        runRemoteCommand(command->message(), command->param1(), command->param2());
        return true;
    }
    return OrvantaForm::event(event);
}

void MainWindow::showEvent(QShowEvent *event)
{
    OrvantaForm::showEvent(event);
    // The stored state is restored at the first showing only.
    if (!m_shown && !m_closing) {
        m_shown = true;
        // Loss of activation of the whole program: another program became active.
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                onApplicationDeactivated();
        });
        onFirstShow();
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    setFullScreen(false);
    event->accept();
    QCoreApplication::quit();
}

void MainWindow::changeEvent(QEvent *event)
{
    OrvantaForm::changeEvent(event);
    // A new application palette reaches the window as its own palette change.
    if ((event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) && m_shown) {
        applySystemSettings();
        m_deck->showRunning();
    }
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && QGuiApplication::screens().size() == 1)
        setFullScreen(false);
}

void MainWindow::onApplicationDeactivated()
{
    // Another program became active: neither window stays in full screen over it. Activation
    // passing between the program's own two windows is no such loss.
    if (QGuiApplication::screens().size() != 1)
        return;
    setFullScreen(false);
    if (m_floating)
        m_floating->leaveFullScreen();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The application is asked to end; the windows are closed next.
    if (watched == qApp && event->type() == QEvent::Quit)
        m_quitting = true;
    if (event->type() == QEvent::KeyPress && m_modes->isFullScreen()
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // A line being edited (a lap's note) takes its own Escape first.
        if (widget && widget->window() == this && !qobject_cast<QLineEdit *>(widget)) {
            setFullScreen(false);
            return true;
        }
    }
    return OrvantaForm::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    OrvantaForm::resizeEvent(event);
    onResized();
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    OrvantaForm::moveEvent(event);
    restartOptionsSave();
}

FloatingWindow *MainWindow::floatingWindow()
{
    return m_floating ? m_floating->ensureWindow() : nullptr;
}

FloatingCompanion *MainWindow::floatingCompanion() const
{
    return m_floating;
}

QAction *MainWindow::command(const char *name) const
{
    return m_commands->command(name);
}

QList<QAction *> MainWindow::commands() const
{
    return m_commands->all() + view()->actions()->all() + m_deck->actions();
}

StopwatchSession *MainWindow::session() const
{
    return m_deck->selectedSession();
}

StopwatchView *MainWindow::view() const
{
    return m_deck->selectedView();
}

void MainWindow::applyLanguage()
{
    OrvantaForm::applyLanguage();
    setWindowTitle(productName() + u' ' + appVersion());
    m_commands->applyLanguage();
    m_deck->applyLanguage();
    if (m_lapOptions)
        m_lapOptions->applyLanguage(languages());
    if (m_messageBar)
        m_messageBar->setCloseText(catalogText(languages(), 8, u"Close"_s));
    // The lap labels take the caption as the language file has it.
    m_deck->setLapPrefix(catalogText(languages(), 99, u"Lap"_s) + u' ');
    prepareToolBar();
    applyAccessibleTexts(this);
}

void MainWindow::onExitTriggered()
{
    QCoreApplication::quit();
}

void MainWindow::onMetronomeTriggered()
{
    if (m_metronome)
        m_metronome->toggled();
}

void MainWindow::onTimeFormatTriggered()
{
    if (m_timeFormat)
        m_timeFormat->chosen();
}

void MainWindow::runRemoteCommand(int message, quint32 param1, quint32 param2, int index)
{
    if (param1 != kRemoteMarker1 || param2 != kRemoteMarker2)
        return;
    if (message == kRemoteExit)
        onExitTriggered();
    else
        m_deck->runRemoteCommand(message, index);
}

void MainWindow::setGlobalKeys(GlobalKeyBinder *binder)
{
    m_commands->setGlobalKeys(binder);
}

void MainWindow::reportOptionWrite(bool written)
{
    m_notices->reportOptionWrite(m_store, written);
}
