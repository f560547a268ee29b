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

TMainForm *MainForm = nullptr;

namespace {

QIcon imageOf(int index)
{
    return QIcon(QStringLiteral(":/icons/img%1.svg").arg(index, 2, 10, QChar(u'0')));
}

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
    struct Spec
    {
        QAction **action;
        const char16_t *caption;
        const char16_t *hint;
        int image;
        QKeySequence shortcut;
        bool enabled;
        void (TMainForm::*handler)();
    };
    const Spec specs[] = {
        {&actEdit, u"Edit", u"Edit Result", 1, {}, false, &TMainForm::actEditExecute},
        {&actDelete, u"Delete", u"Delete Result", 2, {}, false, &TMainForm::actDeleteExecute},
        {&actWWW, u"Open Web-site", u"Open Web-site", 11, {}, true, nullptr},
        {&actExit, u"Exit", u"Exit", 12, {}, true, &TMainForm::actExitExecute},
        {&actHelp, u"Help", u"Help", 9, QKeySequence(Qt::Key_F1), true, nullptr},
        {&actAutostart, u"Run at Windows startup", u"", -1, {}, true, nullptr},
        {&actSave, u"Save to File", u"Save Results to File", 4, QKeySequence(Qt::CTRL | Qt::Key_S), true, &TMainForm::actSaveExecute},
        {&actLoad, u"Load from File", u"", 19, QKeySequence(Qt::CTRL | Qt::Key_O), true, &TMainForm::actLoadExecute},
        {&actCopy, u"Copy to Clipboard", u"Copy Results to Clipboard", 10, QKeySequence(Qt::CTRL | Qt::Key_C), true, &TMainForm::actCopyExecute},
        {&actPrint, u"Print", u"Print Results", 5, QKeySequence(Qt::CTRL | Qt::Key_P), true, &TMainForm::actPrintExecute},
        {&actStart, u"Start", u"Start Stopwatch", 14, QKeySequence(Qt::Key_F2), true, &TMainForm::actStartExecute},
        {&actStop, u"Stop", u"Stop Stopwatch", 15, QKeySequence(Qt::Key_F3), false, &TMainForm::actStopExecute},
        {&actLap, u"Lap", u"Add Lap", 0, QKeySequence(Qt::Key_F4), false, &TMainForm::actLapExecute},
        {&actReset, u"Reset", u"Reset Results", 6, QKeySequence(Qt::Key_F5), true, &TMainForm::actResetExecute},
        {&actDonate, u"Donate", u"", 16, {}, true, nullptr},
        {&actChimewick, u"Chimewick", u"Chimewick", 17, {}, true, nullptr},
        {&actFullscreen, u"Full Screen", u"Full Screen", 18, QKeySequence(Qt::Key_F11), true, &TMainForm::actFullscreenExecute},
    };
    for (const Spec &spec : specs) {
        auto *action = new QAction(QString::fromUtf16(spec.caption), this);
        const QString hint = QString::fromUtf16(spec.hint);
        action->setToolTip(hint.isEmpty() ? action->text() : hint);
        action->setStatusTip(hint);
        if (spec.image >= 0)
            action->setIcon(imageOf(spec.image));
        action->setShortcut(spec.shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setEnabled(spec.enabled);
        if (spec.handler)
            connect(action, &QAction::triggered, this, spec.handler);
        addAction(action);
        *spec.action = action;
    }
    // The web pages of the product.
    connect(actWWW, &QAction::triggered, this, [] { OpenDocument(ProductSiteRoot() + QStringLiteral("lapsmith/")); });
    connect(actHelp, &QAction::triggered, this, [] { OpenDocument(ProductSiteRoot() + QStringLiteral("lapsmith/help/")); });
    connect(actDonate, &QAction::triggered, this, [] { OpenDocument(ProductSiteRoot() + QStringLiteral("donate/")); });
    connect(actChimewick, &QAction::triggered, this, [] { OpenDocument(ProductSiteRoot() + QStringLiteral("chimewick/")); });
    // Running at log-in is not offered yet; the menu item shows where it will be.
    actAutostart->setCheckable(true);
    actAutostart->setEnabled(false);

    miMetronomeOn = new QAction(QStringLiteral("Turn on metronome (ticking every second)"), this);
    miMetronomeOn->setCheckable(true);
    connect(miMetronomeOn, &QAction::triggered, this, &TMainForm::miMetronomeOnClick);
    miShowFloatingWindow = new QAction(QStringLiteral("Show stopwatch in floating window"), this);
    miShowFloatingWindow->setCheckable(true);
    connect(miShowFloatingWindow, &QAction::triggered, this, &TMainForm::miShowFloatingWindowClick);
    miStayOnTop = new QAction(QStringLiteral("Stay on top"), this);
    miStayOnTop->setCheckable(true);
    connect(miStayOnTop, &QAction::triggered, this, &TMainForm::miStayOnTopClick);
    actFullscreen->setCheckable(false);
    // The floating window is not there yet; the stored choice is kept as it is.
    miShowFloatingWindow->setEnabled(false);
}

void TMainForm::createMenus()
{
    QMenuBar *bar = menuBar();
    miFile = bar->addMenu(QStringLiteral("File"));
    miFile->addAction(actCopy);
    miFile->addSeparator();
    miFile->addAction(actSave);
    miFile->addAction(actLoad);
    miFile->addSeparator();
    miFile->addAction(actPrint);
    miFile->addSeparator();
    miFile->addAction(actExit);

    miStopwatch = bar->addMenu(QStringLiteral("Stopwatch"));
    miStopwatch->addAction(actStart);
    miStopwatch->addAction(actStop);
    miStopwatch->addSeparator();
    miStopwatch->addAction(actLap);
    miStopwatch->addAction(actReset);
    miStopwatch->addSeparator();
    miStopwatch->addAction(actDelete);

    miOptions = bar->addMenu(QStringLiteral("Options"));
    miOptions->addAction(actAutostart);
    miOptions->addSeparator();
    miOptions->addAction(miMetronomeOn);
    miOptions->addAction(miShowFloatingWindow);
    miOptions->addAction(miStayOnTop);
    miOptions->addAction(actFullscreen);
    miOptions->addSeparator();
    miLanguage = miOptions->addMenu(QStringLiteral("Language"));

    miHelps = bar->addMenu(QStringLiteral("Help"));
    miHelps->addAction(actHelp);
    miHelps->addSeparator();
    miHelps->addAction(actWWW);
    miHelps->addAction(actChimewick);
    miHelps->addSeparator();
    miHelps->addAction(actDonate);

    pmMain = new QMenu(this);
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
    lblTimeLap->setFont(tahoma(12, true));
    lblTimeLap->setForegroundRole(QPalette::PlaceholderText);
    lblTimeLap->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    lblTime = new TTimeLabel(pnlTop);
    lblTime->setFont(tahoma(36, true));
    lblTime->setAlignment(Qt::AlignCenter);
    btnStart = new QPushButton(QStringLiteral("Start"), pnlTop);
    btnStart->setFont(tahoma(12, true));
    btnStart->setFocusPolicy(Qt::TabFocus);
    QPalette startPalette = btnStart->palette();
    startPalette.setColor(QPalette::ButtonText, QColor(0x00, 0x80, 0x00));
    btnStart->setPalette(startPalette);
    btnReset = new TActionButton(pnlTop);
    btnReset->setFont(tahoma(12, true));
    btnReset->setFocusPolicy(Qt::TabFocus);
    btnReset->setAction(actReset);
    connect(btnStart, &QPushButton::clicked, this, &TMainForm::btnStartClick);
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
    lbAlarmView->setLaps(&m_stopwatch.Laps);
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
    tmrSave = new QTimer(this);
    tmrSave->setInterval(1000);
    tmrSave->setSingleShot(true);
    connect(tmrSave, &QTimer::timeout, this, &TMainForm::tmrSaveTimer);
    tmrRecheckAfterShow = new QTimer(this);
    tmrRecheckAfterShow->setInterval(50);
    tmrRecheckAfterShow->setSingleShot(true);
    connect(tmrRecheckAfterShow, &QTimer::timeout, this, &TMainForm::tmrRecheckAfterShowTimer);
    tmrLasySaveOptions = new QTimer(this);
    tmrLasySaveOptions->setInterval(5000);
    tmrLasySaveOptions->setSingleShot(true);
    connect(tmrLasySaveOptions, &QTimer::timeout, this, &TMainForm::tmrLasySaveOptionsTimer);
}

void TMainForm::FormCreate()
{
    if (CloseRequested)
        return;
    MainForm = this;
    m_refreshThread = std::make_unique<TTimerThread>(m_stopwatch.CurrentTime, m_refreshInterval,
                                                     [this] { RefreshDisplay(); });
    m_metronome = std::make_unique<TMetronome>();
    m_scale = 1.0;
    m_wideThreshold = 462;
    m_narrowThreshold = 382;
    m_refreshInterval = 10;
    m_fullScreen = false;
    m_stayOnTop = false;
    m_stopwatch.LastSecond = 0;
    m_stopwatch.CurrentTime = TClock::Now();

    actResetExecute();

    OrvantaTheme = MakeOrvantaTheme(IsWin8OrLater(), palette().color(QPalette::Base));
    pnlTop->setLineColor(OrvantaTheme.selected.line);
    shpAlarmView->setAutoFillBackground(true);
    QPalette framePalette = shpAlarmView->palette();
    framePalette.setColor(QPalette::Window, OrvantaTheme.selected.line);
    shpAlarmView->setPalette(framePalette);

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

void TMainForm::FormShow()
{
    if (QWindow *window = windowHandle())
        connect(window, &QWindow::screenChanged, this, [this] { ApplySystemSettings(); });
    // The splitter has its real height only now; the stored pane height can be applied exactly.
    setLapsPaneHeight(m_lapsHeight);
    KeepInWorkArea(this);
    // Until instances can find each other, this one is taken to be the only one.
    m_ownsState = true;
    LoadStopwatchState();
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
    // The frame is known once the window is shown: make the outer size the stored one.
    if (AppIni)
        CorrectOuterSize(*AppIni, this, QStringLiteral("TMainForm"));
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
    // The refresh loop ends before anything of the window goes away.
    if (m_refreshThread) {
        m_refreshThread->requestStop();
        m_refreshThread.reset();
    }
    SaveStopwatchState(false);
    tmrLasySaveOptionsTimer();
}

void TMainForm::ApplyLanguage()
{
    TOrvantaForm::ApplyLanguage();
    m_lapPrefix = actLap->text() + u' ';
    if (lbAlarmView)
        lbAlarmView->setLapPrefix(m_lapPrefix);
    setWindowTitle(ProductName() + u' ' + AppVersion());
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
        actStopExecute();
        break;
    case WM_REMOTE_START:
        actStartExecute();
        break;
    case WM_REMOTE_RESET:
        actResetExecute();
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
    // The stored state is restored at the first showing only; leaving full screen or changing
    // the stay-on-top flag shows the window again.
    if (!m_shown && !CloseRequested) {
        m_shown = true;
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
    if (m_changingWindowMode)
        return;
    if (QGuiApplication::screens().size() == 1)
        SetFullScreen(false);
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
