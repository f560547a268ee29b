#pragma once

// The results as tab-separated text: one line per row, fields "label<TAB>lap time<TAB>total",
// newest lap first, every line ending in CR LF. The same text goes to a file and to the clipboard.

#include "common/TextEncoding.h"
#include "common/DateTime.h"
#include "stopwatch/Stopwatch.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

// The lines of the results text. Without laps: one line, the total label's text alone. With N laps:
// first lapPrefix + (N + 1), the running lap's text and the total's text; then one line per lap
// from N down to 1 with its label, its own time and its split as time text.
QStringList buildResultsText(const QList<DateTime> &laps, const QString &lapPrefix,
                             const QString &lapLabelText, const QString &totalLabelText);

// The lines joined, each followed by CR LF: the clipboard text.
QString joinResultsText(const QStringList &lines);

// Lap time from field 2 and total from field 3 of one line; 0 for what does not read as a time.
// Field 3 is everything after the second tab, so a line with more fields reads its total's
// hundredths as 0.
struct ResultsLine
{
    DateTime lapTime = 0;
    DateTime total = 0;
};
ResultsLine parseResultsLine(const QString &line);

// What a results file restores. valid is false when the first line lacks a non-zero lap time or
// total: the stopwatch then stays reset. laps are the totals of the further lines taken from the
// bottom up (oldest first), lines whose total is 0 skipped, in file order without any check.
LoadedResults parseLoadedResults(const QStringList &lines);

// Whether lines can be results text at all, so that loading them may replace the stopwatch: the
// first line is a results line (a label, then two fields shaped as time texts, whatever their
// values) or a time text alone (the text of a run without laps), or the file holds nothing but
// blank lines. Any other file was picked by mistake and must leave the stopwatch alone.
bool isResultsText(const QStringList &lines);

// The bytes of the results text: every line followed by CR LF, in the encoding, with its
// byte-order mark (none for Ansi).
QByteArray resultsTextBytes(const QStringList &lines, TextEncoding encoding);

// Writes every line followed by CR LF in the encoding, with its byte-order mark (none for Ansi).
// The device must be open for writing. On failure error gets the device's error text.
bool writeResultsText(QIODevice &device, const QStringList &lines, TextEncoding encoding,
                      QString *error);

// Reads the rest of the device as lines (CR LF, LF or CR; no empty last line after a final break)
// and reports the encoding told by its byte-order mark. Fails for a read error and for more than
// MaxResultsTextBytes bytes; lines and encoding are then left untouched.
inline constexpr qint64 MaxResultsTextBytes = 64 * 1024 * 1024;
bool readResultsText(QIODevice &device, QStringList *lines, TextEncoding *encoding,
                     QString *error);

// The results text saved atomically (writeFileAtomically). The temporary files that killed saves
// to the same name left behind are removed first (removeStaleSaveFiles).
bool saveResultsFile(const QString &path, const QStringList &lines, TextEncoding encoding,
                     QString *error);

// Reads a results file. The caller checks that the file exists first (a missing file is no error
// to show); here it is a failure like any other that cannot be opened. error names the file.
bool loadResultsFile(const QString &path, QStringList *lines, TextEncoding *encoding,
                     QString *error);

// fileName with ".txt" appended when its last path component has no extension; a name that has
// any extension is returned unchanged. A leading dot (a hidden file) is no extension.
QString withDefaultExtension(const QString &fileName);

// The file-dialog filter of both results dialogs: "Text files (*.txt);;All files (*.*)".
QString resultsFileFilter(const QString &textFiles, const QString &allFiles);
