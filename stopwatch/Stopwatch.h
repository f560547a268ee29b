#pragma once

#include "common/DateTime.h"

#include <QList>

#include <atomic>

// The stopwatch state. Every shown time is the difference between the last clock sample and a
// start value; the stopwatch counts no ticks. Resuming after a stop moves both start values
// forward by the length of the stop.
class Stopwatch
{
public:
    DateTime startTime = 0;    // the total elapsed time counts from here
    DateTime startTimeLap = 0; // the current lap counts from here
    DateTime stopTime = 0;     // the clock value at the last stop
    bool isClear = true;        // holds no run; the next start begins from zero
    QList<DateTime> laps;      // one split (total elapsed at the lap) per lap, oldest first
    // The last clock sample. The refresh thread stores its samples here, but never over a value
    // stored after it read the clock (the reading of a lap); the user-interface thread stores the
    // readings of start and lap, and may store any value while the refresh thread is paused.
    std::atomic<DateTime> currentTime{0};
    quint16 lastSecond = 0;     // seconds field of the total at the last second change

    static_assert(std::atomic<DateTime>::is_always_lock_free);

    bool isRunning() const { return m_running; }

    DateTime elapsed() const { return currentTime.load() - startTime; }
    DateTime lapElapsed() const { return currentTime.load() - startTimeLap; }

    // Starts from zero when clear, else resumes; now is a fresh clock reading.
    void start(DateTime now);
    // Freezes at the last sample: stopTime = currentTime.
    void stop();
    // Records the total at now as a new split; the lap time restarts from zero.
    void lap(DateTime now);
    // Drops the run and its laps; the clock values keep their stale values.
    void clear();
    // Removes split index; the current lap then counts from the last remaining split.
    bool deleteLap(qsizetype index);

    // The lap time of split index: the difference to the split before it.
    DateTime lapTime(qsizetype index) const;

    // startTimeLap - startTime equals the last split (0 without laps), within rounding.
    bool lapStartMatchesLastSplit() const;

private:
    bool m_running = false;
};

// A run read back from elsewhere (a results file): what the stopwatch is set to, stopped.
struct LoadedResults
{
    bool valid = false;
    DateTime lapTime = 0;
    DateTime total = 0;
    QList<DateTime> laps; // oldest first
};
