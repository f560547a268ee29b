#include "stopwatch/Stopwatch.h"

#include "stopwatch/TimeText.h"

#include <cmath>

void Stopwatch::start(DateTime now)
{
    currentTime.store(now);
    if (isClear) {
        startTime = startTimeLap = stopTime = now;
        isClear = false;
        lastSecond = 0;
    } else {
        const DateTime d = now - stopTime;
        startTime += d;
        startTimeLap += d;
        lastSecond = quint16(secondsField(now - startTime));
    }
    m_running = true;
}

void Stopwatch::stop()
{
    stopTime = currentTime.load();
    m_running = false;
}

void Stopwatch::lap(DateTime now)
{
    currentTime.store(now);
    laps.append(now - startTime);
    startTimeLap = now;
}

void Stopwatch::clear()
{
    laps.clear();
    isClear = true;
}

bool Stopwatch::deleteLap(qsizetype index)
{
    if (index < 0 || index >= laps.size())
        return false;
    laps.removeAt(index);
    startTimeLap = laps.isEmpty() ? startTime : startTime + laps.last();
    return true;
}

DateTime Stopwatch::lapTime(qsizetype index) const
{
    if (index <= 0)
        return laps.value(0);
    return laps.at(index) - laps.at(index - 1);
}

bool Stopwatch::lapStartMatchesLastSplit() const
{
    const DateTime expected = laps.isEmpty() ? 0 : laps.last();
    // A tenth of a millisecond: far below what the time text shows, far above the rounding of
    // day counts (about a microsecond for present-day values).
    return std::fabs((startTimeLap - startTime) - expected) < 0.1 / MSecsPerDay;
}
