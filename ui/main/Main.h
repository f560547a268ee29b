#pragma once

#include "i18n/OrvantaForms.h"
#include "settings/StartupState.h"
#include "ui/main/AppContext.h"

#include <functional>
#include <memory>

class AppIni;
class CommandToolBar;
class Dialogs;
class FloatingCompanion;
class FloatingWindow;
class GlobalKeyBinder;
class MessageBar;
class MetronomeOption;
class LapListOptions;
class QAction;
class QMenu;
class QTimer;
class ResultsCommands;
class SessionNotices;
class StopwatchDeck;
class StopwatchSession;
class StopwatchSet;
class StopwatchView;
class TimeFormatOption;
class WindowCommands;
class WindowModes;

// The main window: the stopwatches' views, the menu and the tool bar with the window's commands,
// the message bar, full screen and stay on top, and the floating window beside it.
class MainWindow : public OrvantaForm
{
    Q_OBJECT

public:
    // startup: what the run was started for; context: the store, the language catalog and the
    // palette the window and its parts use; dialogs: how the window asks the user (nullptr: the
    // program's own dialogs).
    explicit MainWindow(const StartupState &startup = {}, const AppContext &context = {}, Dialogs *dialogs = nullptr,
                        QWidget *parent = nullptr);
    ~MainWindow() override;

    // The settings store the window reads and writes its options in; nullptr: none.
    AppIni *store() const { return m_store; }
    // The row palette the window's views and the floating window paint with.
    const OrvantaTheme &theme() const { return *m_theme; }

    void applyLanguage() override;
    void applySystemSettings();
    // Sizes that follow the screen's pixels per inch (1.0 at 96).
    void applyDisplayScale(double scale);
    bool usesStandardMenus() const { return m_standardMenus; }

    // The stopwatches of the window; the first is the program's own.
    StopwatchSet *stopwatches() const { return m_set; }
    // The selected stopwatch: the keys, the title, the results and the remote commands act on it.
    StopwatchSession *session() const;
    // Every command of the window and of its stopwatch, for the scripted runs.
    QList<QAction *> commands() const;

    // Decides, when the window is first shown, whether this instance owns the stored stopwatch
    // state (the application shell asks the other instances and takes the lock); without one set,
    // it does.
    using StateOwnership = std::function<bool(QObject *holder, const QString &dataFileName)>;
    void setStateOwnership(StateOwnership take) { m_takeStateOwnership = std::move(take); }

    // The floating window, built now when it was not yet (nullptr in a run that only ends the
    // other copies).
    FloatingWindow *floatingWindow();
    // What builds the floating window when it first shows, and keeps the options set on it
    // before (nullptr in a run that only ends the other copies).
    FloatingCompanion *floatingCompanion() const;

    // What Options > Global Shortcuts... puts the keys into effect with (none: they are only kept).
    void setGlobalKeys(GlobalKeyBinder *binder);

    // A command message taken from the queue, for the stopwatch at index (-1: the selected one).
    void runRemoteCommand(int message, quint32 param1, quint32 param2, int index = -1);

    void chooseRefreshInterval();
    void prepareToolBar();
    void keepLapsPaneHeight();
    void setFullScreen(bool on);
    void setStayOnTop(bool on);
    bool isFullScreenMode() const;
    bool isStayOnTop() const;
    void saveOptions();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend struct WindowCommandSpec;
    QAction *command(const char *name) const;
    void createToolBar();
    void createMessageBar();
    void setUp();
    void onFirstShow();
    void recheckAfterShow();
    void saveAndStop();
    void onResized();
    void restartOptionsSave();
    void reportOptionWrite(bool written);
    void onApplicationDeactivated();
    // Handlers of the window's commands (the table of them is in WindowCommands.cpp).
    void onExitTriggered();
    void onFullScreenTriggered();
    void onMetronomeTriggered();
    void onShowFloatingTriggered();
    void onStayOnTopTriggered();
    void onTimeFormatTriggered();
    StopwatchView *view() const;

    AppIni *m_store = nullptr;
    std::unique_ptr<OrvantaTheme> m_ownTheme; // when the context brings none
    OrvantaTheme *m_theme = nullptr;
    StopwatchSet *m_set = nullptr;
    StopwatchDeck *m_deck = nullptr;
    ResultsCommands *m_results = nullptr;
    WindowCommands *m_commands = nullptr;
    QList<QMenu *> m_menus;      // miFile, miStopwatch, miOptions, miLanguage, miHelps, pmMain
    CommandToolBar *m_toolBar = nullptr; // tbrMain
    MessageBar *m_messageBar = nullptr;  // barMessage, above the time panel
    SessionNotices *m_notices = nullptr;
    QTimer *m_recheckTimer = nullptr;    // tmrRecheckAfterShow
    QTimer *m_optionsSaveTimer = nullptr; // tmrLasySaveOptions
    MetronomeOption *m_metronome = nullptr;
    FloatingCompanion *m_floating = nullptr; // builds the floating window when it first shows
    LapListOptions *m_lapOptions = nullptr;
    TimeFormatOption *m_timeFormat = nullptr;
    StateOwnership m_takeStateOwnership;
    bool m_closing = false; // the run only ends the other instances: no state is touched
    bool m_shown = false;
    bool m_quitting = false; // the program is ending: closing windows is no choice of the user's
    bool m_standardMenus = false;
    std::unique_ptr<WindowModes> m_modes;
    int m_lapsHeight = 268;
};
