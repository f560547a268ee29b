/*
 * Passes snapshots through a single waiting slot: submit fills it, and run empties it, then calls
 * the writer and the finished callback with the mutex released, so a slow write does not block
 * submit. The mutex guards the slot, the flags and the count, and one condition variable wakes
 * both the worker and waitUntilIdle.
 */
#include "stopwatch/StateSaver.h"

template <typename State>
BasicStateSaver<State>::BasicStateSaver(Writer writer, Finished finished)
    : m_writer(std::move(writer))
    , m_finished(std::move(finished))
{
    m_thread = std::thread([this] { run(); });
}

template <typename State>
BasicStateSaver<State>::~BasicStateSaver()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_wake.notify_all();
    }
    m_thread.join();
}

template <typename State>
void BasicStateSaver<State>::submit(State state, bool reportFailure)
{
    std::lock_guard lock(m_mutex);
    // A failure of the dropped save would have been reported; the newer one reports it instead.
    const bool report = reportFailure || (m_pending && m_pending->reportFailure);
    // Overwriting the slot drops only a save that run has not taken yet.
    m_pending = Job{std::move(state), report};
    m_wake.notify_all();
}

template <typename State>
void BasicStateSaver<State>::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return !m_pending && !m_busy; });
}

template <typename State>
int BasicStateSaver<State>::writtenCount() const
{
    std::lock_guard lock(m_mutex);
    return m_written;
}

template <typename State>
void BasicStateSaver<State>::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_pending || m_stopping; });
        if (!m_pending)
            break; // stopping, and nothing left to write
        Job job = std::move(*m_pending);
        m_pending.reset();
        // Set under the same lock that empties the slot, so waitUntilIdle cannot see an idle
        // moment between the two.
        m_busy = true;
        lock.unlock();

        QString error;
        const bool written = m_writer(job.state, &error);
        if (m_finished)
            m_finished(written, error, job.reportFailure);

        lock.lock();
        // Failed writes count too.
        ++m_written;
        m_busy = false;
        m_wake.notify_all();
    }
}

template class BasicStateSaver<StoredStopwatch>;
template class BasicStateSaver<StoredStopwatchSet>;
