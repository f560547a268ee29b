#pragma once

// Reading back the program's own JSON lap file (lapSheetJson), for Load. Everything is checked
// before anything is handed on: a file that is not such a lap file, or is damaged, is refused with
// a message saying why, and the caller leaves the stopwatch as it is.

#include "export/ResultsText.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What a lap file restores: the same results the results text gives, and the laps' notes (one per
// lap, empty for none).
struct LoadedLapFile
{
    LoadedResults results;
    QStringList notes;
};

// Whether the bytes look like the program's JSON at all (after blanks and a byte-order mark, an
// object opens), so that Load can tell it from the results text before parsing either.
bool looksLikeLapJson(const QByteArray &bytes);

// Parses the file's bytes. False with a message (what is wrong, without the file's name) when the
// bytes are not JSON, not a lap file of this program, of a later version, or inconsistent: a
// missing or wrong-typed field, a time that is not a whole number of milliseconds from 0 up,
// splits that go back, a lap past the total, a lap time that does not match, more laps than a
// stopwatch keeps. loaded is left untouched on failure. A reset stopwatch gives results that are
// not valid (Load then resets, as for a results text without a time).
bool parseLapJson(const QByteArray &bytes, LoadedLapFile *loaded, QString *error);

// Reads and parses a lap file (at most MaxResultsTextBytes); error names the file.
bool loadLapJsonFile(const QString &path, LoadedLapFile *loaded, QString *error);
