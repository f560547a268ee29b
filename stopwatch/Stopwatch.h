#pragma once

#include "common/DateTime.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

// The stopwatch state. Every shown time is the difference between the last clock sample and a
// start value; the stopwatch counts no ticks. Resuming after a stop moves both start values
// forward by the length of the stop.
class Stopwatch
{
public:
    DateTime startTime() const { return m_startTime; }       // the total elapsed time counts from here
    DateTime startTimeLap() const { return m_startTimeLap; } // the current lap counts from here
    DateTime stopTime() const { return m_stopTime; }         // the clock value at the last stop
    bool isClear() const { return m_isClear; }               // holds no run; the next start begins from zero
    const QList<DateTime> &laps() const { return m_laps; }   // one split (total elapsed at the lap) per lap, oldest first
    // A note per lap (same index as laps()); the list may be shorter than the laps, and a lap
    // beyond its end or with an empty text has no note.
    const QStringList &notes() const { return m_notes; }
    QString note(qsizetype index) const { return m_notes.value(index); }
    // Sets the note of lap index (cut to kMaxLapNoteLength); false when there is no such lap.
    bool setNote(qsizetype index, const QString &note);
    quint16 lastSecond() const { return m_lastSecond; }      // seconds field of the total at the last second change
    void setLastSecond(quint16 second) { m_lastSecond = second; }

    // The last clock sample. The refresh thread stores its samples here (clockSample()), but never
    // over a value stored after it read the clock (the reading of a lap); the user-interface thread
    // stores the readings of start and lap, and may store any value while the refresh thread is
    // paused.
    DateTime currentTime() const { return m_currentTime.load(); }
    void setCurrentTime(DateTime value) { m_currentTime.store(value); }
    std::atomic<DateTime> &clockSample() { return m_currentTime; }

    static_assert(std::atomic<DateTime>::is_always_lock_free);

    bool isRunning() const { return m_running; }

    DateTime elapsed() const { return m_currentTime.load() - m_startTime; }
    DateTime lapElapsed() const { return m_currentTime.load() - m_startTimeLap; }

    // Starts from zero when clear, else resumes; now is a fresh clock reading.
    void start(DateTime now);
    // Freezes at the last sample: stopTime = currentTime.
    void stop();
    // Records the total at now as a new split; the lap time restarts from zero.
    void lap(DateTime now);
    // Drops the run, its laps and their notes; the clock values keep their stale values.
    void clear();
    // Removes split index and its note; the current lap then counts from the last remaining split.
    bool deleteLap(qsizetype index);

    // Takes a run kept elsewhere (the stored state, a results file), not running; its laps are
    // given apart with setLaps().
    void restore(DateTime startTime, DateTime startTimeLap, DateTime stopTime, bool isClear);
    // Replaces the laps and their notes (notes beyond the laps are dropped, each cut to
    // kMaxLapNoteLength).
    void setLaps(const QList<DateTime> &laps, const QStringList &notes = {});

    // The lap time of split index: the difference to the split before it.
    DateTime lapTime(qsizetype index) const;

    // startTimeLap - startTime equals the last split (0 without laps), within rounding.
    bool lapStartMatchesLastSplit() const;

private:
    DateTime m_startTime = 0;
    DateTime m_startTimeLap = 0;
    DateTime m_stopTime = 0;
    bool m_isClear = true;
    QList<DateTime> m_laps;
    QStringList m_notes;
    std::atomic<DateTime> m_currentTime{0};
    quint16 m_lastSecond = 0;
    bool m_running = false;
};

// The longest note a lap keeps, in UTF-16 code units; a longer one is cut. The notes share the
// room of "Data.ini" beside the laps (see LapLimit.h).
inline constexpr qsizetype kMaxLapNoteLength = 1000;

// A note as a lap keeps it: cut to kMaxLapNoteLength, never in the middle of a surrogate pair.
QString keptLapNote(const QString &note);

// A run read back from elsewhere (a results file): what the stopwatch is set to, stopped.
struct LoadedResults
{
    bool valid = false;
    DateTime lapTime = 0;
    DateTime total = 0;
    QList<DateTime> laps; // oldest first
};
