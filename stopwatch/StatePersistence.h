#pragma once

#include "common/DateTime.h"

#include <QList>
#include <QString>
#include <QStringList>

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
    QStringList notes; // a note per lap, as Stopwatch::notes()
};

// A lap's note as "Data.ini" holds it ("Note" + the lap's index beside "Lap" + index): one line
// that the file reads back exactly. A backslash starts an escape: "\\" a backslash, "\n" LF,
// "\r" CR, "\t" a tab, "\uXXXX" (four hexadecimal digits) any other UTF-16 code unit; escaped
// are the control characters, every space but a plain blank inside the text (the file's lines
// are trimmed), blanks at either end, the byte-order mark, non-characters and lone surrogates.
QString escapedLapNote(const QString &note);
// The reverse. An escape that is not one of these (a backslash written by hand before another
// character, a "\u" without four digits) stands for itself, so nothing typed is lost.
QString unescapedLapNote(const QString &text);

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

// The most stopwatches the program keeps: the first and up to kMaxStopwatches - 1 further ones.
inline constexpr int kMaxStopwatches = 100;
// The longest name of a stopwatch, in characters.
inline constexpr int kMaxStopwatchNameLength = 64;
// The highest number of a further stopwatch's section (the first stopwatch is number 1).
inline constexpr int kMaxStopwatchNumber = 1000000;

// A further stopwatch as "Data.ini" holds it: section "Stopwatch<number>", its Name beside the keys
// the first stopwatch keeps in "Main".
struct StoredExtraStopwatch
{
    int number = 0; // 2 to kMaxStopwatchNumber
    QString name;   // empty: the stopwatch takes a default name
    StoredStopwatch state;
};

// Every stopwatch as "Data.ini" holds it: the first in section "Main" (its keys exactly as a file
// with one stopwatch has them), and, only while there are more or the first has a name of its
// own, section "Stopwatches" (Count, Selected, Name and Stopwatch1..StopwatchCount) naming the
// sections of the further ones in order.
struct StoredStopwatchSet
{
    StoredStopwatch first;
    QString firstName; // empty: the default name
    QList<StoredExtraStopwatch> extras;
    int selected = 1;      // the number of the selected stopwatch; 1 is the first
    QList<int> removed;    // numbers of sections to drop with this write
};

QString stopwatchSectionName(int number);
// A name as it is kept: blanks and line breaks made single blanks, at most kMaxStopwatchNameLength
// characters.
QString cleanStopwatchName(const QString &name);

// Reads every stopwatch. A further stopwatch whose section is missing, whose number is out of
// range or repeated, or that is beyond kMaxStopwatches, is left out; names come back cleaned (a
// set gives a default name for an empty one or one an earlier stopwatch has); a selection that names
// no stopwatch read selects the first. A damaged value gets its default as in the first stopwatch,
// and the laps filled in for counts larger than the laps stored are bounded for all of them
// together as for one.
StoredStopwatchSet readStoredStopwatchSet(const AppIni &ini, DateTime now);
// Writes every stopwatch in one rewrite of the file (the sections of removed stopwatches go).
bool writeStoredStopwatchSet(AppIni &ini, const StoredStopwatchSet &set, QString *error = nullptr);
