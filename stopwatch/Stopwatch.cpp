/*
 * Does the arithmetic on clock values behind a run: splits are totals measured from the start
 * value, and lap times are differences between neighbouring splits. start and lap store the
 * reading they are given as the current sample, while stop freezes at whichever sample was stored
 * last, so a caller that wants a later stop time must store one first.
 */
#include "stopwatch/Stopwatch.h"

#include "stopwatch/TimeText.h"

#include <cmath>

void Stopwatch::start(DateTime now)
{
    m_currentTime.store(now);
    if (m_isClear) {
        m_startTime = m_startTimeLap = m_stopTime = now;
        m_isClear = false;
        m_lastSecond = 0;
    } else {
        // Started at 100, stopped at 130 and resumed at 150, the start moves by 20 to 120, so the
        // total goes on from 30.
        const DateTime d = now - m_stopTime;
        m_startTime += d;
        m_startTimeLap += d;
        // Matches the resumed total, so the second already shown is not taken for a new one.
        m_lastSecond = quint16(secondsField(now - m_startTime));
    }
    m_running = true;
}

void Stopwatch::stop()
{
    m_stopTime = m_currentTime.load();
    m_running = false;
}

void Stopwatch::lap(DateTime now)
{
    m_currentTime.store(now);
    m_laps.append(now - m_startTime);
    m_startTimeLap = now;
}

void Stopwatch::clear()
{
    m_laps.clear();
    m_notes.clear();
    m_isClear = true;
}

void Stopwatch::restore(DateTime startTime, DateTime startTimeLap, DateTime stopTime, bool isClear)
{
    m_startTime = startTime;
    m_startTimeLap = startTimeLap;
    m_stopTime = stopTime;
    m_isClear = isClear;
}

bool Stopwatch::deleteLap(qsizetype index)
{
    if (index < 0 || index >= m_laps.size())
        return false;
    m_laps.removeAt(index);
    if (index < m_notes.size())
        m_notes.removeAt(index);
    if (m_notes.size() > m_laps.size())
        m_notes.resize(m_laps.size());
    // Later splits keep their totals: deleting 25 from 10, 25, 40 makes the last lap 30 long.
    m_startTimeLap = m_laps.isEmpty() ? m_startTime : m_startTime + m_laps.last();
    return true;
}

DateTime Stopwatch::lapTime(qsizetype index) const
{
    // The first lap is its own split, and 0 comes back when there are no laps; a larger index must
    // be in range.
    if (index <= 0)
        return m_laps.value(0);
    return m_laps.at(index) - m_laps.at(index - 1);
}

bool Stopwatch::lapStartMatchesLastSplit() const
{
    const DateTime expected = m_laps.isEmpty() ? 0 : m_laps.last();
    // A tenth of a millisecond: far below what the time text shows, far above the rounding of
    // day counts (about a microsecond for present-day values).
    return std::fabs((m_startTimeLap - m_startTime) - expected) < 0.1 / MSecsPerDay;
}

QString keptLapNote(const QString &note)
{
    if (note.size() <= kMaxLapNoteLength)
        return note;
    qsizetype length = kMaxLapNoteLength;
    // A pair split by the cut is dropped whole, leaving 999 units.
    if (note.at(length - 1).isHighSurrogate() && note.at(length).isLowSurrogate())
        --length;
    return note.left(length);
}

bool Stopwatch::setNote(qsizetype index, const QString &note)
{
    if (index < 0 || index >= m_laps.size())
        return false;
    if (m_notes.size() > m_laps.size())
        m_notes.resize(m_laps.size());
    const QString kept = keptLapNote(note);
    if (index >= m_notes.size()) {
        // An empty note past the end of the list already reads as empty, so the list need not
        // grow.
        if (kept.isEmpty())
            return true;
        m_notes.resize(index + 1);
    }
    m_notes[index] = kept;
    return true;
}

void Stopwatch::setLaps(const QList<DateTime> &laps, const QStringList &notes)
{
    m_laps = laps;
    m_notes = notes.size() > laps.size() ? notes.mid(0, laps.size()) : notes;
    for (QString &note : m_notes) {
        if (note.size() > kMaxLapNoteLength)
            note = keptLapNote(note);
    }
}
