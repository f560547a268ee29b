#include "stopwatch/StateSteps.h"

StoredStopwatch lapsOnClockOf(const StoredStopwatch &lapsFrom, const StoredStopwatch &clockFrom)
{
    StoredStopwatch state = lapsFrom;
    state.startTime = clockFrom.startTime;
    state.stopTime = clockFrom.stopTime;
    state.isClear = clockFrom.isClear;
    state.isStopped = clockFrom.isStopped;
    // The same clock as the laps' own: their current lap comes back bit for bit.
    if (lapsFrom.startTime == clockFrom.startTime && lapsFrom.isClear == clockFrom.isClear)
        return state;
    state.startTimeLap = state.laps.isEmpty() ? state.startTime : state.startTime + state.laps.last();
    return state;
}

DateTime restoreMomentOf(const StoredStopwatch &state, DateTime now)
{
    return state.isStopped ? state.stopTime : now;
}
