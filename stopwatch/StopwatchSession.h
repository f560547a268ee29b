#pragma once

#include "stopwatch/Stopwatch.h"
#include "stopwatch/TimeText.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QTimer;
class AppIni;
class TimerThread;
struct LoadedResults;
struct StoredStopwatch;
template <typename State>
class BasicStateSaver;
using StateSaver = BasicStateSaver<StoredStopwatch>;

// One stopwatch session: the timing model, the refresh thread that keeps its display moving, the
// title, and the stored state with its delayed save. Every window shows this one session and
// runs its commands; the windows follow it through the signals.
class StopwatchSession : public QObject
{
    Q_OBJECT

public:
    explicit StopwatchSession(QObject *parent = nullptr);
    // A session kept moving by a refresh thread it shares with others; the thread must outlive
    // the session.
    explicit StopwatchSession(TimerThread *sharedRefresh, QObject *parent = nullptr);
    // Ends the refresh thread, then saves the state once more and waits for the write.
    ~StopwatchSession() override;

    // Where the state is kept; null keeps nothing. The store must outlive the session's saves.
    void setStore(AppIni *store) { m_store = store; }
    // Whether this instance reads and writes the stored state (no other instance was running).
    void setOwnsState(bool owns) { m_ownsState = owns; }
    bool ownsState() const { return m_ownsState; }

    const Stopwatch &stopwatch() const { return m_stopwatch; }
    bool isRunning() const { return m_stopwatch.isRunning(); }
    bool isClear() const { return m_stopwatch.isClear(); }
    const QList<DateTime> &laps() const { return m_stopwatch.laps(); }
    // The note of a lap (index into laps(), oldest first); empty when it has none.
    QString lapNote(qsizetype lapIndex) const { return m_stopwatch.note(lapIndex); }
    // A note per lap, oldest first; as long as laps() or shorter.
    const QStringList &lapNotes() const { return m_stopwatch.notes(); }
    // Gives a lap its note (an empty one removes it; a longer one than kMaxLapNoteLength is cut);
    // false when there is no such lap. A change is told by lapNoteChanged and saved as a command's.
    bool setLapNote(qsizetype lapIndex, const QString &note);

    // The texts of the last display update in hundredths, as the results and the report take them.
    QString totalText() const { return m_totalText; }
    QString lapText() const { return m_lapText; }
    // The same in the display's time format: what the labels, the row and the floating window show.
    QString shownTotalText() const { return m_shownTotalText; }
    QString shownLapText() const { return m_shownLapText; }

    // How the display shows the times (hundredths unless set). A change shows the last sample in
    // the new format at once and, while running, samples again at once with the new pause.
    void setTimeFormat(TimeFormat format);
    TimeFormat timeFormat() const { return m_timeFormat; }
    // One frame of the screen in milliseconds: the pause of the refresh while milliseconds show.
    void setFramePause(int msecs) { m_framePause = qMax(1, msecs); }
    int framePause() const { return m_framePause; }
    // The pause the refresh takes after the sample now held, in milliseconds: the plain refresh
    // interval for hundredths, until the shown digit of the total or of the lap next changes for
    // tenths and whole seconds, one frame for milliseconds (refreshPauseMSecs).
    int refreshPauseAfterSample() const;
    // The window title: the elapsed whole seconds before the product name, the name alone when clear.
    QString titleText() const;

    // The pause of the refresh thread between two updates of hundredths, in milliseconds.
    void setRefreshInterval(int msecs) { m_refreshInterval = msecs; }
    int refreshInterval() const { return m_refreshInterval.load(); }
    TimerThread *refreshThread() const { return m_refresh; }
    // This session's client number on the refresh thread.
    int refreshClient() const { return m_refreshClient; }
    QTimer *saveTimer() const { return m_saveTimer; }
    // Bounds the wait of a change that commands keep coming after: it is written at most this
    // timer's interval (2 s) after the first change not yet handed to the writer.
    QTimer *saveDeadlineTimer() const { return m_saveDeadline; }

    // Brings the times of a running stopwatch up to now for a command that reads them (the
    // results, the exports): with tenths, whole seconds or milliseconds shown the last sample may
    // be up to a second old, so the clock is read and shown; hundredths keep the last sample.
    void sampleNow();

    // The commands. Each does nothing where it does not apply.
    void start();
    void stop();
    void startOrStop();
    void lap();
    void reset();
    // Removes a lap (index into laps(), oldest first); no save is scheduled for it.
    bool deleteLap(qsizetype index);
    // Replaces the run with loaded results: stops, resets, and takes the loaded times stopped,
    // with the laps' notes (none from a results text).
    void applyLoadedResults(const LoadedResults &results, const QStringList &notes = {});

    // Brings back the stored state, resuming a run that was going (once, when the window shows).
    void restoreState();
    // Brings back the given state as restoreState does with the stored one; now is the clock value
    // the state was read with (the stand-in for its missing values).
    void restoreFrom(const StoredStopwatch &stored, DateTime now);
    // The state as it is stored.
    StoredStopwatch snapshot() const;
    // Writes the state after the usual delay, as after a command (a step taken back or done again).
    void scheduleSave() { restartSaveTimer(); }
    // The clock value of the last display update (or command).
    DateTime currentTime() const { return m_stopwatch.currentTime(); }
    // Hands the saves to someone else (a set of stopwatches writes them all at once): saveState
    // then stops the save timers and calls handler instead of writing, and waitForSaves calls
    // wait (the writer's wait). An empty one writes again.
    using SaveHandler = std::function<void(bool reportFailure)>;
    void setSaveHandler(SaveHandler handler, std::function<void()> wait = {})
    {
        m_saveHandler = std::move(handler);
        m_waitHandler = std::move(wait);
    }
    // Tells the outcome of a save made for this session by stateSaved or saveFailed, on this
    // session's thread; may be called from any thread (the writer's).
    void postSaveOutcome(bool written, const QString &error, bool reportFailure)
    {
        m_deliverSave(error, written, reportFailure);
    }
    // Hands a snapshot of the state to the writer; a failure is told by saveFailed when asked.
    void saveState(bool reportFailure);
    // Returns once every save asked for so far is on disk or has failed.
    void waitForSaves();
    // Ends the refresh thread and writes the state a last time (the end of the program).
    void shutdown();

    // Takes the second now running as already told, so that it does not tick (the metronome
    // was just switched on).
    void skipCurrentSecond();

    // Runs the display update on the calling (user-interface) thread; the refresh thread asks for it.
    void refreshDisplay();

signals:
    // fromRefreshLoop: the update is the refresh loop's, not a command's.
    // The texts are in the display's time format (shownTotalText, shownLapText).
    void displayChanged(const QString &totalText, const QString &lapText, bool fromRefreshLoop);
    // The display's time format changed; displayChanged has shown the texts in it already.
    void timeFormatChanged(TimeFormat format);
    // A new second began on the total: the title changes and the metronome ticks.
    void secondChanged();
    void titleChanged(const QString &title);
    void runningChanged(bool running);
    // Anything that decides which commands apply changed (running, clear, laps).
    void stateChanged();
    // The lap list was replaced as a whole (reset, restore, load).
    void lapsReset();
    void lapAdded();
    void lapDeleted(qsizetype index);
    // The note of a lap changed (index into laps(), oldest first).
    void lapNoteChanged(qsizetype lapIndex);
    // A save of the state reached the disk; the next one after a failure removes its report.
    void stateSaved();
    // A save of the state failed (reported for the saves made while the program runs).
    void saveFailed(const QString &error);
    // Lap was given while the stopwatch already holds kMaxLaps laps: no lap was added.
    void lapLimitReached();

private:
    void restartSaveTimer();
    void takeFreshSample();
    // Shows a total and a lap time (whole milliseconds, as timeOfDayMSecs gives them).
    void showTimes(qint64 totalMSecs, qint64 lapMSecs);
    void saveFinished(bool written, const QString &error, bool reportFailure);
    void initialize();
    StateSaver &saver();

    Stopwatch m_stopwatch;
    std::atomic<int> m_refreshInterval{10};
    std::unique_ptr<TimerThread> m_refreshThread; // its own, when it shares none
    TimerThread *m_refresh = nullptr;
    int m_refreshClient = -1;
    std::unique_ptr<StateSaver> m_saver; // made at the first save of its own
    std::function<void(const QString &, bool, bool)> m_deliverSave;
    SaveHandler m_saveHandler;
    std::function<void()> m_waitHandler;
    QTimer *m_saveTimer = nullptr;
    QTimer *m_saveDeadline = nullptr;
    AppIni *m_store = nullptr;
    bool m_ownsState = false;
    bool m_shutDown = false;
    bool m_inRefresh = false;
    QString m_totalText;
    QString m_lapText;
    QString m_shownTotalText;
    QString m_shownLapText;
    qint64 m_totalMSecs = 0;
    qint64 m_lapMSecs = 0;
    TimeFormat m_timeFormat = TimeFormat::Hundredths;
    int m_framePause = 4;
};
