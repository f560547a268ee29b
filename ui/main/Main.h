#pragma once

#include "i18n/OrvantaForms.h"
#include "common/TextEncoding.h"
#include "stopwatch/Stopwatch.h"
#include "stopwatch/StopwatchSession.h"

#include <QStringList>

#include <functional>
#include <memory>

class AppActions;
class FloatingWindow;
class HintTracker;
class QAction;
class QMenu;
class QPushButton;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class ActionButton;
class LapListView;
class MessageBar;
class Metronome;
class TimeLabel;
class TimePanel;
class TimerThread;

// The main window: the time panel with the two time labels and the two large buttons, the lap
// list below a splitter, the menu and the tool bar, all driven by one set of actions.
class MainWindow : public OrvantaForm
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void applyLanguage() override;
    void applySystemSettings();
    // Sizes that follow the screen's pixels per inch (1.0 at 96).
    void applyDisplayScale(double scale);
    bool usesStandardMenus() const { return m_standardMenus; }

    // The stopwatch this window shows and drives.
    StopwatchSession *session() const { return m_session; }
    AppActions *actions() const { return m_actions; }

    // Decides, when the window is first shown, whether this instance owns the stored stopwatch
    // state (the application shell asks the other instances and takes the lock); without one set,
    // it does.
    using StateOwnership = std::function<bool(QObject *holder, const QString &dataFileName)>;
    void setStateOwnership(StateOwnership take) { m_takeStateOwnership = std::move(take); }

    void updateActions();
    void onExitTriggered();
    void onMetronomeTriggered();

    // A command message taken from the queue.
    void runRemoteCommand(int message, quint32 param1, quint32 param2);

    // Layout, full screen, stay on top.
    void layoutTimePanel();
    void chooseRefreshInterval();
    void onResized();
    void prepareToolBar();
    void keepLapsPaneHeight();
    void setFullScreen(bool on);
    void setStayOnTop(bool on);
    void restartOptionsSave();
    void onFullScreenTriggered();
    void onTimePanelClicked();
    void onStayOnTopTriggered();
    void onShowFloatingTriggered();
    void onLapsPaneResized();
    void saveOptions();

    // Lap list commands.
    void onDeleteTriggered();
    void onEditTriggered();

    // Results.
    void onSaveTriggered();
    void onLoadTriggered();
    void onCopyTriggered();
    void onPrintTriggered();

    // Read by the results and the report, and by tests.
    const Stopwatch &stopwatch() const { return m_session->stopwatch(); }
    QString lapPrefix() const { return m_lapPrefix; }
    QString timeText() const;
    QString lapTimeText() const;
    bool ownsState() const { return m_session->ownsState(); }
    bool isFullScreenMode() const { return m_fullScreen; }
    bool isStayOnTop() const { return m_stayOnTop; }
    int refreshInterval() const { return m_session->refreshInterval(); }
    double displayScale() const { return m_scale; }
    TimerThread *refreshThread() const { return m_session->refreshThread(); }
    Metronome *metronome() const { return m_metronome.get(); }
    FloatingWindow *floatingWindow() const { return m_floating.get(); }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void createPanels();
    void createTimers();
    void createMessageBar();
    void setUp();
    void onFirstShow();
    void onDeactivated();
    void onApplicationDeactivated();
    bool handleKey(int key);
    void saveAndStop();
    void connectSession();
    void setRunningButtons(bool running);
    void onLapsReset();
    void onLapAdded();
    // Faults that must not take the keyboard away: shown in the message bar.
    void showSaveFailure(const QString &error);
    void onStateSaved();
    void reportOptionWrite(bool written);
    void onLapLimitReached();
    void recheckAfterShow();
    void setLapsPaneHeight(int height);
    void buildLanguageMenu();
    void bringToFront();
    void onAutostartTriggered();
    void onLanguageChosen(QAction *item);

    StopwatchSession *m_session = nullptr;
    AppActions *m_actions = nullptr;

    // The window's parts; each carries the program's name for it as its object name.
    QAction *m_metronomeItem = nullptr;  // miMetronomeOn
    QAction *m_floatingItem = nullptr;   // miShowFloatingWindow
    QAction *m_stayOnTopItem = nullptr;  // miStayOnTop
    QMenu *m_fileMenu = nullptr;         // miFile
    QMenu *m_stopwatchMenu = nullptr;    // miStopwatch
    QMenu *m_optionsMenu = nullptr;      // miOptions
    QMenu *m_languageMenu = nullptr;     // miLanguage
    QMenu *m_helpMenu = nullptr;         // miHelps
    QMenu *m_lapMenu = nullptr;          // pmMain
    QToolBar *m_toolBar = nullptr;       // tbrMain
    QToolButton *m_copyButton = nullptr; // tbCopy and so on
    QToolButton *m_saveButton = nullptr;
    QToolButton *m_printButton = nullptr;
    QToolButton *m_fullScreenButton = nullptr;
    QToolButton *m_webSiteButton = nullptr;
    QToolButton *m_helpButton = nullptr;
    QToolButton *m_chimewickButton = nullptr;
    MessageBar *m_messageBar = nullptr; // barMessage, above the time panel
    TimePanel *m_timePanel = nullptr;   // pnlTop
    TimeLabel *m_lapTimeLabel = nullptr; // lblTimeLap
    TimeLabel *m_timeLabel = nullptr;   // lblTime
    QPushButton *m_startButton = nullptr; // btnStart
    ActionButton *m_secondButton = nullptr; // btnReset: Lap while running, else Reset
    QSplitter *m_splitter = nullptr;     // spltMain
    QWidget *m_lapsPane = nullptr;       // pnlLaps
    QWidget *m_lapListFrame = nullptr;   // shpAlarmView
    LapListView *m_lapList = nullptr;   // lbAlarmView
    QTimer *m_recheckTimer = nullptr;    // tmrRecheckAfterShow
    QTimer *m_optionsSaveTimer = nullptr; // tmrLasySaveOptions
    std::unique_ptr<Metronome> m_metronome;
    std::unique_ptr<FloatingWindow> m_floating;
    StateOwnership m_takeStateOwnership;
    HintTracker *m_hints = nullptr;
    QString m_lapPrefix = QStringLiteral("Lap ");
    double m_scale = 1.0;
    bool m_shown = false;
    bool m_quitting = false; // the program is ending: closing windows is no choice of the user's
    bool m_fullScreen = false;
    bool m_stayOnTop = false;
    bool m_standardMenus = false;
    Qt::WindowStates m_savedWindowState;
    bool m_savedStayOnTop = false;
    int m_lapsHeight = 268;
    int m_wideThreshold = 462;
    int m_narrowThreshold = 382;
    QStringList m_resultsLines;
    TextEncoding m_resultsEncoding = TextEncoding::Ansi;
    QString m_saveFolder;
    QString m_openFolder;

public:
    // The file dialogs of Save and Load: (initial folder, filter) -> chosen file, empty when
    // cancelled. Tests put their own answers here.
    std::function<QString(const QString &, const QString &)> saveDialog;
    std::function<QString(const QString &, const QString &)> openDialog;
};

extern MainWindow *mainWindow;
