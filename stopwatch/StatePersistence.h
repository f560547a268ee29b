#pragma once

#include "stopwatch/DateTime.h"

#include <QList>

class TAppIni;
class TStopwatch;

// The stopwatch state as "Data.ini" holds it.
struct TStoredStopwatch
{
    TDateTime startTime = 0;
    TDateTime startTimeLap = 0;
    TDateTime stopTime = 0;
    bool isClear = true;
    bool isStopped = true;
    QList<TDateTime> laps;
};

// Reads the stored state; now stands in for every missing or damaged clock value. A lap count
// that is negative or larger than the file could hold gives no laps.
TStoredStopwatch ReadStoredStopwatch(const TAppIni &ini, TDateTime now);

// Writes the whole state in one rewrite of the file. False when the file could not be written;
// the file then still holds the previous state.
bool WriteStoredStopwatch(TAppIni &ini, const TStopwatch &stopwatch);
