#include "stopwatch/Stopwatch.h"

#include "stopwatch/TimeText.h"

#include <cmath>

void TStopwatch::start(TDateTime now)
{
    CurrentTime.store(now);
    if (IsClear) {
        StartTime = StartTimeLap = StopTime = now;
        IsClear = false;
        LastSecond = 0;
    } else {
        const TDateTime d = now - StopTime;
        StartTime += d;
        StartTimeLap += d;
        LastSecond = quint16(SecondsField(now - StartTime));
    }
    m_running = true;
}

void TStopwatch::stop()
{
    StopTime = CurrentTime.load();
    m_running = false;
}

void TStopwatch::lap(TDateTime now)
{
    CurrentTime.store(now);
    Laps.append(now - StartTime);
    StartTimeLap = now;
}

void TStopwatch::clear()
{
    Laps.clear();
    IsClear = true;
}

bool TStopwatch::deleteLap(qsizetype index)
{
    if (index < 0 || index >= Laps.size())
        return false;
    Laps.removeAt(index);
    StartTimeLap = Laps.isEmpty() ? StartTime : StartTime + Laps.last();
    return true;
}

TDateTime TStopwatch::lapTime(qsizetype index) const
{
    if (index <= 0)
        return Laps.value(0);
    return Laps.at(index) - Laps.at(index - 1);
}

bool TStopwatch::lapStartMatchesLastSplit() const
{
    const TDateTime expected = Laps.isEmpty() ? 0 : Laps.last();
    // A tenth of a millisecond: far below what the time text shows, far above the rounding of
    // day counts (about a microsecond for present-day values).
    return std::fabs((StartTimeLap - StartTime) - expected) < 0.1 / MSecsPerDay;
}
