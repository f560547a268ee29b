#pragma once

// The laps of one stopwatch as CSV and JSON files, for spreadsheets and scripts. Both are built
// from a LapSheet, a plain description of the stopwatch, so that any stopwatch (and the command
// line, from the stored state) exports the same way.
//
// CSV (RFC 4180): UTF-8 with a byte-order mark (how spreadsheets on Windows and Linux recognise
// UTF-8), a header row, fields separated by commas and quoted when they hold a comma, a quote, CR
// or LF (quotes doubled), every record ending in CR LF. One record per lap, oldest first:
//   Lap,Lap time,Lap time (ms),Total,Total (ms),Difference,Difference (ms),Note
// The text columns are the display's time text in the chosen format; the "(ms)" columns are whole
// milliseconds. The difference is the lap time minus the previous lap's (empty for the first lap).
//
// JSON (UTF-8, no mark): one object, see lapSheetJson.

#include "common/DateTime.h"
#include "stopwatch/TimeText.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class Stopwatch;
struct StoredStopwatch;

// One stopwatch as the exports describe it. Times are whole milliseconds.
struct LapSheet
{
    enum class State { Reset, Running, Stopped };
    State state = State::Reset;
    // When the total counts from: the start, moved on by the length of every stop since. Invalid
    // while reset.
    QDateTime started;
    qint64 totalMSecs = 0;      // the total at the moment described
    QList<qint64> splitMSecs;   // the total at each lap, oldest first
    QStringList notes;          // a note per lap (same index); missing or empty: no note
};

// Milliseconds of a duration in days, rounded to nearest (the clock reads whole milliseconds).
qint64 durationMSecs(DateTime duration);

// The local wall-clock value as a moment with its offset from UTC (at that moment).
QDateTime momentOf(DateTime localWallClock);

// The sheet of a stopwatch as it stands at its last clock sample, and of a stored state at now
// (a clock reading), each with the laps' notes.
LapSheet lapSheetOf(const Stopwatch &stopwatch);
LapSheet lapSheetOf(const StoredStopwatch &stored, DateTime now);

// One lap's figures as the exports show them (number counts from 1).
struct LapRow
{
    qsizetype number = 0;
    qint64 lapMSecs = 0;
    qint64 totalMSecs = 0;
    bool hasDifference = false; // false for the first lap
    qint64 differenceMSecs = 0;
    QString note;
};
LapRow lapRow(const LapSheet &sheet, qsizetype index);

// The field quoted as RFC 4180 asks when it holds a comma, a quote, CR or LF.
QString csvField(const QString &text);

// The whole CSV file's bytes (with the byte-order mark).
QByteArray lapSheetCsv(const LapSheet &sheet, TimeFormat format, QChar separator = u':');

// The whole JSON file's bytes:
// {"format": "lapsmith-laps", "version": 1, "state": "running"|"stopped"|"reset",
//  "started": "2026-12-25T14:03:07.120+01:00" or null, "timeFormat": "hundredths",
//  "total": "00:12:03.45", "totalMs": 723450, "lapTime": ..., "lapTimeMs": ... (the running lap),
//  "laps": [{"lap": 1, "lapTime": "..", "lapTimeMs": .., "total": "..", "totalMs": ..,
//            "difference": null or "+0.42", "differenceMs": null or 420, "note": ".."}, ...]}
QByteArray lapSheetJson(const LapSheet &sheet, TimeFormat format, QChar separator = u':');

// Export bytes saved atomically, as the results text is (leftovers of killed saves removed first).
bool saveLapExport(const QString &path, const QByteArray &bytes, QString *error);

// The file-name extension and dialog filter of each export: "csv" / "json".
QString withExportExtension(const QString &fileName, const QString &extension);
