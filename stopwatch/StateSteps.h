#pragma once

#include "common/DateTime.h"
#include "stopwatch/StatePersistence.h"

// What taking back a step on a stopwatch brings back, worked out on whole stored states, so that
// everything a lap carries comes back with it.

// The laps of lapsFrom (with all that goes with each lap) on the clock of clockFrom: the run as it
// is now goes on (a running stopwatch keeps counting from its start, a stopped one keeps its
// frozen time), and the current lap counts from the last of those laps again.
StoredStopwatch lapsOnClockOf(const StoredStopwatch &lapsFrom, const StoredStopwatch &clockFrom);

// The clock value StopwatchSession::restoreFrom is to bring the state back at: a stopped or clear
// state at its own stop time, so that its frozen times come back bit for bit; a running one at
// now, so that it counts on from its own start.
DateTime restoreMomentOf(const StoredStopwatch &state, DateTime now);
