#pragma once

#include "common/DateTime.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QEvent;
class ThreadRelay;

// The display refresh thread. While it runs it samples the clock into currentTime, has the
// user-interface thread run the display update and sleeps RefreshInterval milliseconds; it never
// samples again before that update has run, and when the update ran late it sleeps another
// RefreshInterval after it. It is created paused; Start resumes it, Stop pauses it.
class TimerThread
{
public:
    // update runs on the thread that creates this object (the user-interface thread).
    TimerThread(std::atomic<DateTime> &currentTime, std::atomic<int> &refreshInterval,
                 std::function<void()> update);
    // Asks the loop to end and waits for it, so no update ever reaches a window being destroyed.
    ~TimerThread();
    TimerThread(const TimerThread &) = delete;
    TimerThread &operator=(const TimerThread &) = delete;

    // Lets the loop run when it is paused.
    void resume();
    // Asks the loop to pause and waits until it no longer samples, running any display update
    // it asks for meanwhile. Nothing else runs during the wait.
    void pause();
    bool isPaused() const;
    // Whether the loop has ever been resumed: until then it has never asked for an update.
    bool hasRun() const;
    // Ends the loop; the object can then only be destroyed.
    void requestStop();

    // Runs the display update the loop is waiting for, if any. Called from the posted event and
    // from waits that must keep the display going.
    void servePendingUpdate();

    // How many display updates have run; for tests and benchmarks.
    quint64 updateCount() const { return m_updateCount.load(); }

private:
    void run();

    std::atomic<DateTime> &m_currentTime;
    std::atomic<int> &m_refreshInterval;
    std::function<void()> m_update;
    std::unique_ptr<ThreadRelay> m_relay; // runs the updates on the user-interface thread

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_pauseRequested = true;
    bool m_parked = false;
    bool m_stopRequested = false;
    bool m_updatePending = false;
    bool m_serving = false;
    bool m_hasRun = false;
    bool m_waitingForUpdate = false; // the loop waits for the update to finish
    std::atomic<quint64> m_updateCount{0};
    std::thread m_thread;
};

// Waits msecs milliseconds on the user-interface thread while the refresh thread's pending
// display update still runs. No other command starts during the wait.
void delayWithMessages(int msecs, TimerThread *thread);
