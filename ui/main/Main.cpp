#include "ui/main/Main.h"

#include "app/InstanceBus.h"
#include "app/RemoteCommands.h"
#include "common/OrvantaLib.h"
#include "common/OrvantaLibGui.h"
#include "common/ProductInfo.h"
#include "i18n/OrvantaLanguages.h"
#include "settings/AppIniClass.h"
#include "settings/Autostart.h"
#include "settings/FormPlacement.h"
#include "settings/StartupState.h"
#include "stopwatch/TimerThread.h"
#include "ui/main/AppActions.h"
#include "ui/main/HintTracker.h"
#include "ui/floating/Floating.h"
#include "ui/help/HelpDialogs.h"
#include "stopwatch/TimeText.h"
#include "ui/main/ActionButton.h"
#include "ui/main/LapListView.h"
#include "ui/main/MenuLook.h"
#include "ui/main/Metronome.h"
#include "ui/main/OrvantaTheme.h"
#include "ui/main/TimeLabel.h"
#include "ui/main/TimePanel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

using namespace Qt::StringLiterals;

MainWindow *mainWindow = nullptr;

namespace {

QFont tahoma(int points, bool bold)
{
    QFont font(QStringLiteral("Tahoma"), points);
    // Where Tahoma is missing, a Latin face with a bold weight, whatever the user's language:
    // a Chinese or Japanese locale would otherwise get a face without bold for the digits.
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    font.setBold(bold);
    return font;
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : OrvantaForm(parent)
{
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(productName());
    setWindowIcon(QIcon(QStringLiteral(":/icons/lapsmith.svg")));
    setFont(tahoma(8, false));
    m_session = new StopwatchSession(this);
    m_session->setObjectName(QStringLiteral("session"));
    m_actions = new AppActions(m_session, this);
    createActions();
    createMenus();
    createToolBar();
    createPanels();
    createMessageBar();
    // The window opens with the keyboard on Start/Stop, so that Space starts and stops (set once
    // the panels have their final parents: moving a widget takes its focus away).
    m_startButton->setFocus(Qt::OtherFocusReason);
    createTimers();
    resize(564, 522 + menuBar()->sizeHint().height());
    applyLanguage();
    setUp();
}

MainWindow::~MainWindow()
{
    saveAndStop();
    if (mainWindow == this)
        mainWindow = nullptr;
}

void MainWindow::createActions()
{
    addActions(m_actions->all());
    connect(m_actions->edit(), &QAction::triggered, this, &MainWindow::onEditTriggered);
    connect(m_actions->deleteLap(), &QAction::triggered, this, &MainWindow::onDeleteTriggered);
    connect(m_actions->exit(), &QAction::triggered, this, &MainWindow::onExitTriggered);
    connect(m_actions->save(), &QAction::triggered, this, &MainWindow::onSaveTriggered);
    connect(m_actions->load(), &QAction::triggered, this, &MainWindow::onLoadTriggered);
    connect(m_actions->copy(), &QAction::triggered, this, &MainWindow::onCopyTriggered);
    connect(m_actions->print(), &QAction::triggered, this, &MainWindow::onPrintTriggered);
    connect(m_actions->fullScreen(), &QAction::triggered, this, &MainWindow::onFullScreenTriggered);
    // The web pages of the product.
    connect(m_actions->webSite(), &QAction::triggered, this, [] { openDocument(productSiteRoot()); });
    connect(m_actions->help(), &QAction::triggered, this, [] { openDocument(productSiteRoot() + u"online.html"_s); });
    connect(m_actions->donate(), &QAction::triggered, this, [] { openDocument(productSiteRoot() + u"donate.html"_s); });
    connect(m_actions->chimewick(), &QAction::triggered, this,
            [] { openDocument(otherProductSiteRoot() + u"advanced-stopwatch/"_s); });
    connect(m_actions->autostart(), &QAction::triggered, this, &MainWindow::onAutostartTriggered);
    connect(m_actions->about(), &QAction::triggered, this, [this] {
        AboutDialog::showFor(this, {appVersion(), rightsNotice(), appIni ? appIni->dataFile().displayPath() : QString(),
                                    productSiteRoot()});
    });
    connect(m_actions->shortcuts(), &QAction::triggered, this, [this] {
        const AppActions &a = *m_actions;
        ShortcutsDialog::showFor(this, shortcutRows({a.start(), a.stop(), a.lap(), a.reset(), a.copy(), a.save(),
                                                     a.load(), a.print(), a.fullScreen(), a.help(), a.shortcuts(),
                                                     a.exit()},
                                                    keysWithoutActions(a.deleteLap()->text())));
    });

    m_metronomeItem = new QAction(QStringLiteral("Turn on metronome (ticking every second)"), this);
    m_metronomeItem->setObjectName(QStringLiteral("miMetronomeOn"));
    m_metronomeItem->setCheckable(true);
    connect(m_metronomeItem, &QAction::triggered, this, &MainWindow::onMetronomeTriggered);
    m_floatingItem = new QAction(QStringLiteral("Show stopwatch in floating window"), this);
    m_floatingItem->setObjectName(QStringLiteral("miShowFloatingWindow"));
    m_floatingItem->setCheckable(true);
    connect(m_floatingItem, &QAction::triggered, this, &MainWindow::onShowFloatingTriggered);
    m_stayOnTopItem = new QAction(QStringLiteral("Stay on top"), this);
    m_stayOnTopItem->setObjectName(QStringLiteral("miStayOnTop"));
    m_stayOnTopItem->setCheckable(true);
    connect(m_stayOnTopItem, &QAction::triggered, this, &MainWindow::onStayOnTopTriggered);
}

void MainWindow::createMenus()
{
    QMenuBar *bar = menuBar();
    m_fileMenu = bar->addMenu(QStringLiteral("File"));
    m_fileMenu->setObjectName(QStringLiteral("miFile"));
    m_fileMenu->addAction(m_actions->copy());
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_actions->save());
    m_fileMenu->addAction(m_actions->load());
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_actions->print());
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_actions->exit());

    m_stopwatchMenu = bar->addMenu(QStringLiteral("Stopwatch"));
    m_stopwatchMenu->setObjectName(QStringLiteral("miStopwatch"));
    m_stopwatchMenu->addAction(m_actions->start());
    m_stopwatchMenu->addAction(m_actions->stop());
    m_stopwatchMenu->addSeparator();
    m_stopwatchMenu->addAction(m_actions->lap());
    m_stopwatchMenu->addAction(m_actions->reset());
    m_stopwatchMenu->addSeparator();
    m_stopwatchMenu->addAction(m_actions->deleteLap());

    m_optionsMenu = bar->addMenu(QStringLiteral("Options"));
    m_optionsMenu->setObjectName(QStringLiteral("miOptions"));
    m_optionsMenu->addAction(m_actions->autostart());
    m_optionsMenu->addSeparator();
    m_optionsMenu->addAction(m_metronomeItem);
    m_optionsMenu->addAction(m_floatingItem);
    m_optionsMenu->addAction(m_stayOnTopItem);
    m_optionsMenu->addAction(m_actions->fullScreen());
    m_optionsMenu->addSeparator();
    m_languageMenu = m_optionsMenu->addMenu(QStringLiteral("Language"));
    m_languageMenu->setObjectName(QStringLiteral("miLanguage"));


    m_helpMenu = bar->addMenu(QStringLiteral("Help"));
    m_helpMenu->setObjectName(QStringLiteral("miHelps"));
    m_helpMenu->addAction(m_actions->help());
    m_helpMenu->addSeparator();
    m_helpMenu->addAction(m_actions->webSite());
    m_helpMenu->addAction(m_actions->chimewick());
    m_helpMenu->addSeparator();
    m_helpMenu->addAction(m_actions->donate());
    m_helpMenu->addSeparator();
    m_helpMenu->addAction(m_actions->shortcuts());
    m_helpMenu->addAction(m_actions->about());

    m_lapMenu = new QMenu(this);
    m_lapMenu->setObjectName(QStringLiteral("pmMain"));
    m_lapMenu->addAction(m_actions->deleteLap());
}

void MainWindow::createToolBar()
{
    m_toolBar = new QToolBar(QStringLiteral("tbrMain"), this);
    m_toolBar->setObjectName(QStringLiteral("tbrMain"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->toggleViewAction()->setEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    auto addButton = [this](QAction *action, bool caption) {
        auto *button = new QToolButton(m_toolBar);
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setToolButtonStyle(caption ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        m_toolBar->addWidget(button);
        // The tool buttons are named after their actions: m_actions->copy()'s is m_copyButton.
        button->setObjectName(u"tb"_s + action->objectName().mid(3));
        return button;
    };
    m_copyButton = addButton(m_actions->copy(), true);
    m_saveButton = addButton(m_actions->save(), true);
    m_printButton = addButton(m_actions->print(), true);
    m_toolBar->addSeparator();
    m_fullScreenButton = addButton(m_actions->fullScreen(), false);
    m_toolBar->addSeparator();
    m_webSiteButton = addButton(m_actions->webSite(), false);
    m_helpButton = addButton(m_actions->help(), false);
    m_toolBar->addSeparator();
    m_chimewickButton = addButton(m_actions->chimewick(), true);
}

void MainWindow::createPanels()
{
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("spltMain"));
    m_splitter->setHandleWidth(5);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setOpaqueResize(true);
    setCentralWidget(m_splitter);

    m_timePanel = new TimePanel(m_splitter);
    m_timePanel->setObjectName(QStringLiteral("pnlTop"));
    m_lapTimeLabel = new TimeLabel(m_timePanel);
    m_lapTimeLabel->setObjectName(QStringLiteral("lblTimeLap"));
    m_lapTimeLabel->setFont(tahoma(12, true));
    m_lapTimeLabel->setForegroundRole(QPalette::PlaceholderText);
    m_lapTimeLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_timeLabel = new TimeLabel(m_timePanel);
    m_timeLabel->setObjectName(QStringLiteral("lblTime"));
    m_timeLabel->setFont(tahoma(36, true));
    m_timeLabel->setAlignment(Qt::AlignCenter);
    m_startButton = new QPushButton(QStringLiteral("Start"), m_timePanel);
    m_startButton->setObjectName(QStringLiteral("btnStart"));
    m_startButton->setFont(tahoma(12, true));
    m_startButton->setFocusPolicy(Qt::TabFocus);
    QPalette startPalette = m_startButton->palette();
    startPalette.setColor(QPalette::ButtonText, QColor(0x00, 0x80, 0x00));
    m_startButton->setPalette(startPalette);
    m_secondButton = new ActionButton(m_timePanel);
    m_secondButton->setObjectName(QStringLiteral("btnReset"));
    m_secondButton->setFont(tahoma(12, true));
    m_secondButton->setFocusPolicy(Qt::TabFocus);
    m_secondButton->setAction(m_actions->reset());
    connect(m_startButton, &QPushButton::clicked, m_session, &StopwatchSession::startOrStop);
    connect(m_timePanel, &TimePanel::resized, this, &MainWindow::layoutTimePanel);
    connect(m_timePanel, &TimePanel::clicked, this, &MainWindow::onTimePanelClicked);
    connect(m_timeLabel, &TimeLabel::clicked, this, &MainWindow::onTimePanelClicked);
    connect(m_lapTimeLabel, &TimeLabel::clicked, this, &MainWindow::onTimePanelClicked);

    m_lapsPane = new QWidget(m_splitter);
    m_lapsPane->setObjectName(QStringLiteral("pnlLaps"));
    auto *lapsLayout = new QVBoxLayout(m_lapsPane);
    lapsLayout->setContentsMargins(3, 0, 3, 3);
    m_lapListFrame = new QWidget(m_lapsPane);
    m_lapListFrame->setObjectName(QStringLiteral("shpAlarmView"));
    auto *frameLayout = new QVBoxLayout(m_lapListFrame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    m_lapList = new LapListView(m_lapListFrame);
    m_lapList->setObjectName(QStringLiteral("lbAlarmView"));
    m_lapList->setModel(new LapModel(m_session, m_lapList));
    frameLayout->addWidget(m_lapList);
    lapsLayout->addWidget(m_lapListFrame);
    m_lapsPane->installEventFilter(this);

    connect(m_lapList, &LapListView::selectionChanged, this, [this] { updateActions(); });
    connect(m_lapList, &LapListView::deleteRequested, this, &MainWindow::onDeleteTriggered);
    connect(m_lapList, &LapListView::editRequested, this, &MainWindow::onEditTriggered);
    connect(m_lapList, &LapListView::contextMenuRequestedAt, this,
            [this](const QPoint &globalPos) { m_lapMenu->popup(globalPos); });

    m_splitter->addWidget(m_timePanel);
    m_splitter->addWidget(m_lapsPane);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setSizes({522 - 26 - 5 - 268, 268});
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { onLapsPaneResized(); });
}

void MainWindow::createTimers()
{
    m_recheckTimer = new QTimer(this);
    m_recheckTimer->setObjectName(QStringLiteral("tmrRecheckAfterShow"));
    m_recheckTimer->setInterval(50);
    m_recheckTimer->setSingleShot(true);
    connect(m_recheckTimer, &QTimer::timeout, this, &MainWindow::recheckAfterShow);
    m_optionsSaveTimer = new QTimer(this);
    m_optionsSaveTimer->setObjectName(QStringLiteral("tmrLasySaveOptions"));
    m_optionsSaveTimer->setInterval(5000);
    m_optionsSaveTimer->setSingleShot(true);
    connect(m_optionsSaveTimer, &QTimer::timeout, this, &MainWindow::saveOptions);
}

void MainWindow::setUp()
{
    if (closeRequested)
        return;
    mainWindow = this;
    m_metronome = std::make_unique<Metronome>();
    m_scale = 1.0;
    m_wideThreshold = 462;
    m_narrowThreshold = 382;
    m_fullScreen = false;
    m_stayOnTop = false;
    m_session->setStore(appIni);
    connectSession();

    buildLanguageMenu();
    m_session->reset();

    orvantaTheme = makeOrvantaTheme(isWin8OrLater(), palette().color(QPalette::Base));
    m_timePanel->setLineColor(orvantaTheme.selected.line);
    m_lapListFrame->setAutoFillBackground(true);
    QPalette framePalette = m_lapListFrame->palette();
    framePalette.setColor(QPalette::Window, orvantaTheme.selected.line);
    m_lapListFrame->setPalette(framePalette);

    // The hints of both windows show in the program's own tooltip.
    m_hints = new HintTracker(this);
    m_floating = std::make_unique<FloatingWindow>(m_session, m_actions);
    connect(m_floating.get(), &FloatingWindow::digitsChanged, this, &MainWindow::chooseRefreshInterval);
    connect(m_floating.get(), &FloatingWindow::openMainRequested, this, &MainWindow::bringToFront);
    connect(m_floating.get(), &FloatingWindow::closedByUser, this, [this] {
        // Ending the program closes every window: the floating one stays chosen for next time.
        if (m_quitting)
            return;
        m_floatingItem->setChecked(false);
        restartOptionsSave();
    });
    m_floatingItem->setEnabled(true);

    updateActions();
    m_actions->autostart()->setChecked(isAutostartRegistered());
    if (appIni) {
        restoreFormPlacement(*appIni, this, QStringLiteral("TMainForm"), true);
        m_lapsHeight = appIni->readInteger(QStringLiteral("LapsHeight"), m_lapsHeight);
        m_floatingItem->setChecked(appIni->readBool(QStringLiteral("ShowFloatingWindow"), false));
    }
    qApp->installEventFilter(this);
}

void MainWindow::setLapsPaneHeight(int height)
{
    const QList<int> sizes = m_splitter->sizes();
    int total = sizes.value(0) + sizes.value(1);
    if (total <= 0)
        total = m_splitter->height() - m_splitter->handleWidth();
    height = qBound(0, height, total);
    m_splitter->setSizes({total - height, height});
}

void MainWindow::onAutostartTriggered()
{
    // The tick follows what the log-in entry really is; a failure is not reported.
    if (isAutostartRegistered())
        unregisterAutostart();
    else
        registerAutostart();
    m_actions->autostart()->setChecked(isAutostartRegistered());
}

void MainWindow::bringToFront()
{
    if (!isVisible())
        show();
    bringWindowToFront(this);
}

void MainWindow::onFirstShow()
{
    if (m_floatingItem->isChecked() && m_floating)
        m_floating->show();
    if (QWindow *window = windowHandle())
        connect(window, &QWindow::screenChanged, this, [this] { applySystemSettings(); });
    // The splitter has its real height only now; the stored pane height can be applied exactly.
    setLapsPaneHeight(m_lapsHeight);
    keepInWorkAreaOnceFramed(this);
    // The stored state belongs to this instance only when no other one of this program file runs
    // and it holds the lock beside the settings file, kept until the window's last save.
    m_session->setOwnsState(takeStateOwnership(this, appIni ? appIni->dataFile().filePath() : QString()));
    m_session->restoreState();
    if (appIni) {
        m_metronomeItem->setChecked(appIni->readBool(QStringLiteral("MetronomeOn"), false));
        if (m_metronomeItem->isChecked() && m_metronome)
            m_metronome->prepare();
        setStayOnTop(appIni->readBool(QStringLiteral("StayOnTop"), m_stayOnTop));
    }
    m_recheckTimer->setInterval(50);
    m_recheckTimer->start();
}

void MainWindow::recheckAfterShow()
{
    m_recheckTimer->stop();
    layoutTimePanel();
    if (m_recheckTimer->interval() == 200) {
        keepLapsPaneHeight();
        return;
    }
    m_recheckTimer->setInterval(200);
    m_recheckTimer->start();
}

void MainWindow::saveAndStop()
{
    if (closeRequested)
        return;
    qApp->removeEventFilter(this);
    // The refresh loop ends, and the last state is on disk, before anything of the window goes away.
    m_session->shutdown();
    saveOptions();
    m_floating.reset();
}

void MainWindow::applySystemSettings()
{
    // A high-contrast scheme gets the desktop's own menus, for the rest of the run.
    if (!m_standardMenus && isHighContrast(QApplication::palette()))
        m_standardMenus = true;
    // A palette whose text does not read on the painted colours (a dark one) gets them while it lasts.
    const bool standard = m_standardMenus || !paintedMenusReadable(QApplication::palette());
    const QString menuLook = standard ? QString() : paintedMenuStyleSheet();
    menuBar()->setStyleSheet(menuLook);
    for (QMenu *menu : {m_fileMenu, m_stopwatchMenu, m_optionsMenu, m_languageMenu, m_helpMenu, m_lapMenu})
        menu->setStyleSheet(menuLook);
    m_toolBar->setStyleSheet(standard ? standardToolBarStyleSheet() : toolBarStyleSheet(isWin8OrLater()));

    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    applyDisplayScale(s ? s->logicalDotsPerInch() / 96.0 : 1.0);
}

void MainWindow::applyDisplayScale(double scale)
{
    m_scale = scale;
    prepareToolBar();
    m_lapList->setScale(m_scale);
    m_lapList->setItemHeight(int(36 * m_scale));
    const int minimum = int(150 * m_scale);
    m_timePanel->setMinimumHeight(minimum);
    m_lapsPane->setMinimumHeight(minimum);
}

void MainWindow::onExitTriggered()
{
    QCoreApplication::quit();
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

void MainWindow::runRemoteCommand(int message, quint32 param1, quint32 param2)
{
    if (param1 != kRemoteMarker1 || param2 != kRemoteMarker2)
        return;
    switch (message) {
    case kRemoteStop:
        m_session->stop();
        break;
    case kRemoteStart:
        m_session->start();
        break;
    case kRemoteReset:
        m_session->reset();
        break;
    case kRemoteExit:
        onExitTriggered();
        break;
    default:
        break;
    }
}

void MainWindow::showEvent(QShowEvent *event)
{
    OrvantaForm::showEvent(event);
    // The stored state is restored at the first showing only.
    if (!m_shown && !closeRequested) {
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
        setRunningButtons(m_session->isRunning());
    }
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        onDeactivated();
}

void MainWindow::onApplicationDeactivated()
{
    // Another program became active: neither window stays in full screen over it. Activation
    // passing between the program's own two windows is no such loss.
    if (QGuiApplication::screens().size() != 1)
        return;
    setFullScreen(false);
    if (m_floating)
        m_floating->setFullScreen(false);
}

void MainWindow::onDeactivated()
{
    if (QGuiApplication::screens().size() == 1)
        setFullScreen(false);
}

bool MainWindow::handleKey(int key)
{
    if (key == Qt::Key_Escape && m_fullScreen) {
        setFullScreen(false);
        return true;
    }
    return false;
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The application is asked to end; the windows are closed next.
    if (watched == qApp && event->type() == QEvent::Quit)
        m_quitting = true;
    if (event->type() == QEvent::KeyPress) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this && handleKey(static_cast<QKeyEvent *>(event)->key()))
            return true;
    } else if (watched == m_lapsPane && event->type() == QEvent::Resize) {
        onLapsPaneResized();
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
