#include "stopwatch/TimerThread.h"

#include "common/ThreadRelay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <chrono>
#include <utility>

TimerThread::TimerThread(std::atomic<DateTime> &currentTime, std::atomic<int> &refreshInterval,
                           std::function<void()> update)
    : m_currentTime(currentTime)
    , m_refreshInterval(refreshInterval)
    , m_update(std::move(update))
    , m_relay(std::make_unique<ThreadRelay>())
{
    m_thread = std::thread([this] { run(); });
}

TimerThread::~TimerThread()
{
    requestStop();
    if (m_thread.joinable())
        m_thread.join();
}

void TimerThread::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        while (m_pauseRequested && !m_stopRequested) {
            m_parked = true;
            m_wake.notify_all();
            m_wake.wait(lock);
        }
        m_parked = false;
        if (m_stopRequested)
            break;

        // A value stored meanwhile by the user-interface thread (the clock reading of a lap) is
        // at least as new as this sample: the sample must not take it back.
        DateTime seen = m_currentTime.load();
        const DateTime sample = Clock::reading();
        m_currentTime.compare_exchange_strong(seen, sample);
        m_updatePending = true;
        lock.unlock();
        m_relay->post([this] { servePendingUpdate(); });
        lock.lock();

        // The pause. The user-interface thread runs the update within it nearly always, so the
        // loop wakes once per refresh. When that thread is busy for longer, the loop waits for the
        // update and then pauses again, so the busy thread always gets a whole pause to itself.
        const auto pauseFor = std::chrono::milliseconds(m_refreshInterval.load());
        m_wake.wait_for(lock, pauseFor, [this] { return m_stopRequested || m_pauseRequested; });
        if (m_stopRequested)
            break;
        if (m_updatePending) {
            m_waitingForUpdate = true;
            m_wake.wait(lock, [this] { return !m_updatePending || m_stopRequested; });
            m_waitingForUpdate = false;
            if (m_stopRequested)
                break;
            m_wake.wait_for(lock, pauseFor, [this] { return m_stopRequested || m_pauseRequested; });
        }
    }
    m_parked = true;
    m_updatePending = false;
    m_wake.notify_all();
}

void TimerThread::resume()
{
    std::lock_guard lock(m_mutex);
    if (m_pauseRequested && !m_stopRequested) {
        m_pauseRequested = false;
        m_hasRun = true;
        m_wake.notify_all();
    }
}

void TimerThread::pause()
{
    std::unique_lock lock(m_mutex);
    m_pauseRequested = true;
    m_wake.notify_all();
    while (!m_parked) {
        if (m_updatePending && !m_serving) {
            lock.unlock();
            servePendingUpdate();
            lock.lock();
            continue;
        }
        m_wake.wait(lock);
    }
}

bool TimerThread::hasRun() const
{
    std::lock_guard lock(m_mutex);
    return m_hasRun;
}

bool TimerThread::isPaused() const
{
    std::lock_guard lock(m_mutex);
    return m_pauseRequested;
}

void TimerThread::requestStop()
{
    std::lock_guard lock(m_mutex);
    m_stopRequested = true;
    m_wake.notify_all();
}

void TimerThread::servePendingUpdate()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_updatePending || m_serving)
            return;
        m_serving = true;
    }
    if (m_update)
        m_update();
    ++m_updateCount;
    bool loopWaits = false;
    {
        std::lock_guard lock(m_mutex);
        m_serving = false;
        m_updatePending = false;
        loopWaits = m_waitingForUpdate;
    }
    // Only a loop that waits for this update is woken, and after the lock is released, so that it
    // does not wake only to wait for the lock.
    if (loopWaits)
        m_wake.notify_all();
}

void delayWithMessages(int msecs, TimerThread *thread)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < msecs) {
        if (thread)
            thread->servePendingUpdate();
        const qint64 left = msecs - timer.elapsed();
        std::this_thread::sleep_for(std::chrono::milliseconds(qBound(qint64(1), left, qint64(10))));
    }
}
