#include "ui/main/Main.h"

#include "app/RemoteCommands.h"
#include "common/OrvantaLib.h"
#include "common/OrvantaLibGui.h"
#include "common/ProductInfo.h"
#include "i18n/OrvantaLanguages.h"
#include "settings/AppIniClass.h"
#include "settings/FormPlacement.h"
#include "settings/StartupState.h"
#include "stopwatch/TimerThread.h"
#include "ui/main/AppActions.h"
#include "ui/main/HintTracker.h"
#include "ui/floating/Floating.h"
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

TMainForm *MainForm = nullptr;

namespace {

QFont tahoma(int points, bool bold)
{
    QFont font(QStringLiteral("Tahoma"), points);
    font.setBold(bold);
    return font;
}

} // namespace

TMainForm::TMainForm(QWidget *parent)
    : TOrvantaForm(parent)
{
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(ProductName());
    setWindowIcon(QIcon(QStringLiteral(":/icons/lapsmith.svg")));
    setFont(tahoma(8, false));
    m_session = new StopwatchSession(this);
    m_session->setObjectName(QStringLiteral("session"));
    m_actions = new AppActions(m_session, this);
    createActions();
    createMenus();
    createToolBar();
    createPanels();
    createTimers();
    resize(564, 522 + menuBar()->sizeHint().height());
    ApplyLanguage();
    FormCreate();
}

TMainForm::~TMainForm()
{
    FormDestroy();
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::createActions()
{
    actEdit = m_actions->edit();
    actDelete = m_actions->deleteLap();
    actWWW = m_actions->webSite();
    actExit = m_actions->exit();
    actHelp = m_actions->help();
    actAutostart = m_actions->autostart();
    actSave = m_actions->save();
    actLoad = m_actions->load();
    actCopy = m_actions->copy();
    actPrint = m_actions->print();
    actStart = m_actions->start();
    actStop = m_actions->stop();
    actLap = m_actions->lap();
    actReset = m_actions->reset();
    actDonate = m_actions->donate();
    actChimewick = m_actions->chimewick();
    actFullscreen = m_actions->fullScreen();
    addActions(m_actions->all());
    connect(actEdit, &QAction::triggered, this, &TMainForm::actEditExecute);
    connect(actDelete, &QAction::triggered, this, &TMainForm::actDeleteExecute);
    connect(actExit, &QAction::triggered, this, &TMainForm::actExitExecute);
    connect(actSave, &QAction::triggered, this, &TMainForm::actSaveExecute);
    connect(actLoad, &QAction::triggered, this, &TMainForm::actLoadExecute);
    connect(actCopy, &QAction::triggered, this, &TMainForm::actCopyExecute);
    connect(actPrint, &QAction::triggered, this, &TMainForm::actPrintExecute);
    connect(actFullscreen, &QAction::triggered, this, &TMainForm::actFullscreenExecute);
    // The web pages of the product.
    connect(actWWW, &QAction::triggered, this, [] { OpenDocument(ProductSiteRoot()); });
    connect(actHelp, &QAction::triggered, this, [] { OpenDocument(ProductSiteRoot() + u"online.html"_s); });
    connect(actDonate, &QAction::triggered, this, [] { OpenDocument(ProductSiteRoot() + u"donate.html"_s); });
    connect(actChimewick, &QAction::triggered, this,
            [] { OpenDocument(OtherProductSiteRoot() + u"advanced-stopwatch/"_s); });
    // Running at log-in is not offered yet; the menu item shows where it will be.
    actAutostart->setEnabled(false);

    miMetronomeOn = new QAction(QStringLiteral("Turn on metronome (ticking every second)"), this);
    miMetronomeOn->setObjectName(QStringLiteral("miMetronomeOn"));
    miMetronomeOn->setCheckable(true);
    connect(miMetronomeOn, &QAction::triggered, this, &TMainForm::miMetronomeOnClick);
    miShowFloatingWindow = new QAction(QStringLiteral("Show stopwatch in floating window"), this);
    miShowFloatingWindow->setObjectName(QStringLiteral("miShowFloatingWindow"));
    miShowFloatingWindow->setCheckable(true);
    connect(miShowFloatingWindow, &QAction::triggered, this, &TMainForm::miShowFloatingWindowClick);
    miStayOnTop = new QAction(QStringLiteral("Stay on top"), this);
    miStayOnTop->setObjectName(QStringLiteral("miStayOnTop"));
    miStayOnTop->setCheckable(true);
    connect(miStayOnTop, &QAction::triggered, this, &TMainForm::miStayOnTopClick);
}

void TMainForm::createMenus()
{
    QMenuBar *bar = menuBar();
    miFile = bar->addMenu(QStringLiteral("File"));
    miFile->setObjectName(QStringLiteral("miFile"));
    miFile->addAction(actCopy);
    miFile->addSeparator();
    miFile->addAction(actSave);
    miFile->addAction(actLoad);
    miFile->addSeparator();
    miFile->addAction(actPrint);
    miFile->addSeparator();
    miFile->addAction(actExit);

    miStopwatch = bar->addMenu(QStringLiteral("Stopwatch"));
    miStopwatch->setObjectName(QStringLiteral("miStopwatch"));
    miStopwatch->addAction(actStart);
    miStopwatch->addAction(actStop);
    miStopwatch->addSeparator();
    miStopwatch->addAction(actLap);
    miStopwatch->addAction(actReset);
    miStopwatch->addSeparator();
    miStopwatch->addAction(actDelete);

    miOptions = bar->addMenu(QStringLiteral("Options"));
    miOptions->setObjectName(QStringLiteral("miOptions"));
    miOptions->addAction(actAutostart);
    miOptions->addSeparator();
    miOptions->addAction(miMetronomeOn);
    miOptions->addAction(miShowFloatingWindow);
    miOptions->addAction(miStayOnTop);
    miOptions->addAction(actFullscreen);
    miOptions->addSeparator();
    miLanguage = miOptions->addMenu(QStringLiteral("Language"));
    miLanguage->setObjectName(QStringLiteral("miLanguage"));


    miHelps = bar->addMenu(QStringLiteral("Help"));
    miHelps->setObjectName(QStringLiteral("miHelps"));
    miHelps->addAction(actHelp);
    miHelps->addSeparator();
    miHelps->addAction(actWWW);
    miHelps->addAction(actChimewick);
    miHelps->addSeparator();
    miHelps->addAction(actDonate);

    pmMain = new QMenu(this);
    pmMain->setObjectName(QStringLiteral("pmMain"));
    pmMain->addAction(actDelete);
}

void TMainForm::createToolBar()
{
    tbrMain = new QToolBar(QStringLiteral("tbrMain"), this);
    tbrMain->setObjectName(QStringLiteral("tbrMain"));
    tbrMain->setMovable(false);
    tbrMain->setFloatable(false);
    tbrMain->setIconSize(QSize(16, 16));
    tbrMain->toggleViewAction()->setEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    addToolBar(Qt::TopToolBarArea, tbrMain);

    auto addButton = [this](QAction *action, bool caption) {
        auto *button = new QToolButton(tbrMain);
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setToolButtonStyle(caption ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        tbrMain->addWidget(button);
        // The tool buttons are named after their actions: actCopy's is tbCopy.
        button->setObjectName(u"tb"_s + action->objectName().mid(3));
        return button;
    };
    tbCopy = addButton(actCopy, true);
    tbSave = addButton(actSave, true);
    tbPrint = addButton(actPrint, true);
    tbrMain->addSeparator();
    tbFullscreen = addButton(actFullscreen, false);
    tbrMain->addSeparator();
    tbWWW = addButton(actWWW, false);
    tbHelp = addButton(actHelp, false);
    tbrMain->addSeparator();
    tbChimewick = addButton(actChimewick, true);
}

void TMainForm::createPanels()
{
    spltMain = new QSplitter(Qt::Vertical, this);
    spltMain->setObjectName(QStringLiteral("spltMain"));
    spltMain->setHandleWidth(5);
    spltMain->setChildrenCollapsible(false);
    spltMain->setOpaqueResize(true);
    setCentralWidget(spltMain);

    pnlTop = new TTimePanel(spltMain);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    lblTimeLap = new TTimeLabel(pnlTop);
    lblTimeLap->setObjectName(QStringLiteral("lblTimeLap"));
    lblTimeLap->setFont(tahoma(12, true));
    lblTimeLap->setForegroundRole(QPalette::PlaceholderText);
    lblTimeLap->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    lblTime = new TTimeLabel(pnlTop);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    lblTime->setFont(tahoma(36, true));
    lblTime->setAlignment(Qt::AlignCenter);
    btnStart = new QPushButton(QStringLiteral("Start"), pnlTop);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnStart->setFont(tahoma(12, true));
    btnStart->setFocusPolicy(Qt::TabFocus);
    QPalette startPalette = btnStart->palette();
    startPalette.setColor(QPalette::ButtonText, QColor(0x00, 0x80, 0x00));
    btnStart->setPalette(startPalette);
    btnReset = new TActionButton(pnlTop);
    btnReset->setObjectName(QStringLiteral("btnReset"));
    btnReset->setFont(tahoma(12, true));
    btnReset->setFocusPolicy(Qt::TabFocus);
    btnReset->setAction(actReset);
    connect(btnStart, &QPushButton::clicked, m_session, &StopwatchSession::startOrStop);
    connect(pnlTop, &TTimePanel::resized, this, &TMainForm::pnlTopResize);
    connect(pnlTop, &TTimePanel::clicked, this, &TMainForm::pnlTopClick);
    connect(lblTime, &TTimeLabel::clicked, this, &TMainForm::pnlTopClick);
    connect(lblTimeLap, &TTimeLabel::clicked, this, &TMainForm::pnlTopClick);

    pnlLaps = new QWidget(spltMain);
    pnlLaps->setObjectName(QStringLiteral("pnlLaps"));
    auto *lapsLayout = new QVBoxLayout(pnlLaps);
    lapsLayout->setContentsMargins(3, 0, 3, 3);
    shpAlarmView = new QWidget(pnlLaps);
    shpAlarmView->setObjectName(QStringLiteral("shpAlarmView"));
    auto *frameLayout = new QVBoxLayout(shpAlarmView);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    lbAlarmView = new TLapListView(shpAlarmView);
    lbAlarmView->setObjectName(QStringLiteral("lbAlarmView"));
    lbAlarmView->setLaps(&m_session->laps());
    frameLayout->addWidget(lbAlarmView);
    lapsLayout->addWidget(shpAlarmView);
    pnlLaps->installEventFilter(this);

    connect(lbAlarmView, &TLapListView::selectionChanged, this, [this] { UpdateActions(); });
    connect(lbAlarmView, &TLapListView::deleteRequested, this, &TMainForm::actDeleteExecute);
    connect(lbAlarmView, &TLapListView::editRequested, this, &TMainForm::actEditExecute);
    connect(lbAlarmView, &TLapListView::contextMenuRequestedAt, this,
            [this](const QPoint &globalPos) { pmMain->popup(globalPos); });

    spltMain->addWidget(pnlTop);
    spltMain->addWidget(pnlLaps);
    spltMain->setStretchFactor(0, 1);
    spltMain->setStretchFactor(1, 0);
    spltMain->setSizes({522 - 26 - 5 - 268, 268});
    connect(spltMain, &QSplitter::splitterMoved, this, [this] { pnlLapsResize(); });
}

void TMainForm::createTimers()
{
    tmrRecheckAfterShow = new QTimer(this);
    tmrRecheckAfterShow->setObjectName(QStringLiteral("tmrRecheckAfterShow"));
    tmrRecheckAfterShow->setInterval(50);
    tmrRecheckAfterShow->setSingleShot(true);
    connect(tmrRecheckAfterShow, &QTimer::timeout, this, &TMainForm::tmrRecheckAfterShowTimer);
    tmrLasySaveOptions = new QTimer(this);
    tmrLasySaveOptions->setObjectName(QStringLiteral("tmrLasySaveOptions"));
    tmrLasySaveOptions->setInterval(5000);
    tmrLasySaveOptions->setSingleShot(true);
    connect(tmrLasySaveOptions, &QTimer::timeout, this, &TMainForm::tmrLasySaveOptionsTimer);
}

void TMainForm::FormCreate()
{
    if (CloseRequested)
        return;
    MainForm = this;
    m_metronome = std::make_unique<TMetronome>();
    m_scale = 1.0;
    m_wideThreshold = 462;
    m_narrowThreshold = 382;
    m_fullScreen = false;
    m_stayOnTop = false;
    m_session->setStore(AppIni);
    connectSession();

    buildLanguageMenu();
    m_session->reset();

    OrvantaTheme = MakeOrvantaTheme(IsWin8OrLater(), palette().color(QPalette::Base));
    pnlTop->setLineColor(OrvantaTheme.selected.line);
    shpAlarmView->setAutoFillBackground(true);
    QPalette framePalette = shpAlarmView->palette();
    framePalette.setColor(QPalette::Window, OrvantaTheme.selected.line);
    shpAlarmView->setPalette(framePalette);

    // The hints of both windows show in the program's own tooltip.
    m_hints = new HintTracker(this);
    m_floating = std::make_unique<FloatingWindow>(m_session, m_actions);
    connect(m_floating.get(), &FloatingWindow::digitsChanged, this, &TMainForm::ChooseRefreshInterval);
    connect(m_floating.get(), &FloatingWindow::openMainRequested, this, &TMainForm::bringToFront);
    connect(m_floating.get(), &FloatingWindow::closedByUser, this, [this] {
        miShowFloatingWindow->setChecked(false);
        RestartOptionsSave();
    });
    miShowFloatingWindow->setEnabled(true);

    UpdateActions();
    if (AppIni) {
        RestoreFormPlacement(*AppIni, this, QStringLiteral("TMainForm"), true);
        m_lapsHeight = AppIni->ReadInteger(QStringLiteral("LapsHeight"), m_lapsHeight);
        miShowFloatingWindow->setChecked(AppIni->ReadBool(QStringLiteral("ShowFloatingWindow"), false));
    }
    qApp->installEventFilter(this);
}

void TMainForm::setLapsPaneHeight(int height)
{
    const QList<int> sizes = spltMain->sizes();
    int total = sizes.value(0) + sizes.value(1);
    if (total <= 0)
        total = spltMain->height() - spltMain->handleWidth();
    height = qBound(0, height, total);
    spltMain->setSizes({total - height, height});
}

void TMainForm::bringToFront()
{
    if (!isVisible())
        show();
    BringWindowToFront(this);
}

void TMainForm::FormShow()
{
    if (miShowFloatingWindow->isChecked() && m_floating)
        m_floating->show();
    if (QWindow *window = windowHandle())
        connect(window, &QWindow::screenChanged, this, [this] { ApplySystemSettings(); });
    // The splitter has its real height only now; the stored pane height can be applied exactly.
    setLapsPaneHeight(m_lapsHeight);
    KeepInWorkAreaOnceFramed(this);
    // Until instances can find each other, this one is taken to be the only one.
    m_session->setOwnsState(true);
    m_session->restoreState();
    if (AppIni) {
        miMetronomeOn->setChecked(AppIni->ReadBool(QStringLiteral("MetronomeOn"), false));
        if (miMetronomeOn->isChecked() && m_metronome)
            m_metronome->prepare();
        SetStayOnTop(AppIni->ReadBool(QStringLiteral("StayOnTop"), m_stayOnTop));
    }
    tmrRecheckAfterShow->setInterval(50);
    tmrRecheckAfterShow->start();
}

void TMainForm::tmrRecheckAfterShowTimer()
{
    tmrRecheckAfterShow->stop();
    pnlTopResize();
    if (tmrRecheckAfterShow->interval() == 200) {
        KeepLapsPaneHeight();
        return;
    }
    tmrRecheckAfterShow->setInterval(200);
    tmrRecheckAfterShow->start();
}

void TMainForm::FormDestroy()
{
    if (CloseRequested)
        return;
    qApp->removeEventFilter(this);
    // The refresh loop ends, and the last state is on disk, before anything of the window goes away.
    m_session->shutdown();
    tmrLasySaveOptionsTimer();
    m_floating.reset();
}

void TMainForm::ApplySystemSettings()
{
    // A high-contrast scheme gets the desktop's own menus, for the rest of the run.
    if (!m_standardMenus && IsHighContrast(QApplication::palette()))
        m_standardMenus = true;
    const QString menuLook = m_standardMenus ? QString() : PaintedMenuStyleSheet();
    menuBar()->setStyleSheet(menuLook);
    for (QMenu *menu : {miFile, miStopwatch, miOptions, miLanguage, miHelps, pmMain})
        menu->setStyleSheet(menuLook);
    tbrMain->setStyleSheet(m_standardMenus ? QString() : ToolBarStyleSheet(IsWin8OrLater()));

    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    applyDisplayScale(s ? s->logicalDotsPerInch() / 96.0 : 1.0);
}

void TMainForm::applyDisplayScale(double scale)
{
    m_scale = scale;
    PrepareToolBar();
    lbAlarmView->setScale(m_scale);
    lbAlarmView->setItemHeight(int(36 * m_scale));
    const int minimum = int(150 * m_scale);
    pnlTop->setMinimumHeight(minimum);
    pnlLaps->setMinimumHeight(minimum);
}

void TMainForm::actExitExecute()
{
    QCoreApplication::quit();
}

bool TMainForm::event(QEvent *event)
{
    if (event->type() == TRemoteCommandEvent::eventType()) {
        const auto *command = static_cast<TRemoteCommandEvent *>(event);
        MainApplicationEventsMessage(command->message(), command->param1(), command->param2());
        return true;
    }
    return TOrvantaForm::event(event);
}

void TMainForm::MainApplicationEventsMessage(int message, quint32 param1, quint32 param2)
{
    if (param1 != RemoteMarker1 || param2 != RemoteMarker2)
        return;
    switch (message) {
    case WM_REMOTE_STOP:
        m_session->stop();
        break;
    case WM_REMOTE_START:
        m_session->start();
        break;
    case WM_REMOTE_RESET:
        m_session->reset();
        break;
    case WM_REMOTE_EXIT:
        actExitExecute();
        break;
    default:
        break;
    }
}

void TMainForm::showEvent(QShowEvent *event)
{
    TOrvantaForm::showEvent(event);
    // The stored state is restored at the first showing only.
    if (!m_shown && !CloseRequested) {
        m_shown = true;
        // Loss of activation of the whole program: another program became active.
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                FormDeactivate();
        });
        FormShow();
    }
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    SetFullScreen(false);
    event->accept();
    QCoreApplication::quit();
}

void TMainForm::changeEvent(QEvent *event)
{
    TOrvantaForm::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange && m_shown)
        ApplySystemSettings();
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        FormDeactivate();
}

void TMainForm::FormDeactivate()
{
    if (QGuiApplication::screens().size() == 1) {
        SetFullScreen(false);
        if (m_floating)
            m_floating->setFullScreen(false);
    }
}

bool TMainForm::FormKeyDown(int key)
{
    if (key == Qt::Key_Escape && m_fullScreen) {
        SetFullScreen(false);
        return true;
    }
    return false;
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this && FormKeyDown(static_cast<QKeyEvent *>(event)->key()))
            return true;
    } else if (watched == pnlLaps && event->type() == QEvent::Resize) {
        pnlLapsResize();
    }
    return TOrvantaForm::eventFilter(watched, event);
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    TOrvantaForm::resizeEvent(event);
    FormResize();
}

void TMainForm::moveEvent(QMoveEvent *event)
{
    TOrvantaForm::moveEvent(event);
    RestartOptionsSave();
}
