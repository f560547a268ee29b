#pragma once

#include "common/DateTime.h"

#include <QList>
#include <QString>

class AppIni;
class Stopwatch;

// The stopwatch state as "Data.ini" holds it.
struct StoredStopwatch
{
    DateTime startTime = 0;
    DateTime startTimeLap = 0;
    DateTime stopTime = 0;
    bool isClear = true;
    bool isStopped = true;
    QList<DateTime> laps;
};

// The most laps a stored count can ask for: a count beyond what the file holds still brings back
// the laps that are there (a file cut short keeps its laps), but no count can exhaust memory.
qsizetype maxStoredLaps(qsizetype valueLines);

// Reads the stored state; now stands in for every missing or damaged clock value, so a count
// larger than the number of stored laps gives the stored laps and then laps at now. A negative
// count gives no laps; a count above maxStoredLaps is cut to it.
StoredStopwatch readStoredStopwatch(const AppIni &ini, DateTime now);

// The state of a stopwatch as it is stored.
StoredStopwatch snapshotOf(const Stopwatch &stopwatch);

// Writes the whole state in one rewrite of the file. False when the file could not be written;
// the file then still holds the previous state.
// error, when given, gets what went wrong.
bool writeStoredStopwatch(AppIni &ini, const StoredStopwatch &state, QString *error = nullptr);
bool writeStoredStopwatch(AppIni &ini, const Stopwatch &stopwatch);
