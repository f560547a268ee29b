#pragma once

#include "stopwatch/StatePersistence.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Writes snapshots of the stopwatch state on a worker thread, so that building and writing a
// long lap list never holds up the display. Saves are written in the order they were asked for;
// a save that has not begun when a newer one arrives is dropped for the newer one, which holds
// everything it held. State is one stopwatch's (StateSaver) or every stopwatch's (StateSetSaver).
template <typename State>
class BasicStateSaver
{
public:
    // Writes one snapshot; false with error set when it could not be written. Runs on the worker.
    using Writer = std::function<bool(const State &state, QString *error)>;
    // Told about every written or failed save, on the worker thread.
    using Finished = std::function<void(bool written, const QString &error, bool reportFailure)>;

    BasicStateSaver(Writer writer, Finished finished);
    // Writes what is still waiting, then ends the worker.
    ~BasicStateSaver();
    BasicStateSaver(const BasicStateSaver &) = delete;
    BasicStateSaver &operator=(const BasicStateSaver &) = delete;

    void submit(State state, bool reportFailure);
    // Returns once every save asked for so far has been written or has failed.
    void waitUntilIdle();

    // How many snapshots reached the writer; for tests and benchmarks.
    int writtenCount() const;

private:
    struct Job
    {
        State state;
        bool reportFailure = false;
    };
    void run();

    Writer m_writer;
    Finished m_finished;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Job> m_pending;
    bool m_busy = false;
    bool m_stopping = false;
    int m_written = 0;
    std::thread m_thread;
};

extern template class BasicStateSaver<StoredStopwatch>;
extern template class BasicStateSaver<StoredStopwatchSet>;
using StateSaver = BasicStateSaver<StoredStopwatch>;
using StateSetSaver = BasicStateSaver<StoredStopwatchSet>;
