#pragma once

// The printable report: the results as a small HTML document that the browser opens and prints.
// Every text from the language catalog, the labels or the settings is HTML-escaped, so that it
// shows as written and adds no markup.

#include "common/DateTime.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

class OrvantaLang;

struct ReportInput
{
    QString lapLabelText;   // the running lap's time as shown
    QString totalLabelText; // the total time as shown
    QList<DateTime> laps;  // splits, oldest first
    QStringList notes;      // a note per lap, oldest first (shorter or empty: no note)
    int rowCount = 0;       // rows of the lap list; only rows that have a split are written
    QString lapPrefix;      // "Lap " in English
    QString productVersion;
    QString dateTimeText;   // see reportDateTimeText
    QString rightsNotice;
    QString siteRoot;       // ending in "/"
    const OrvantaLang *languages = nullptr; // the catalog of the captions; nullptr: English
};

// The style block: six lines joined by CR LF, no break after the last.
QString reportStyleSheet();

// CR LF, then the opening of the lap table and its header row; a column "Note" (text 0295) ends
// it when a lap has a note.
QString reportLapTableHeader(const ReportInput &input);

// The lap and total paragraphs, then (when there are rows) the lap table, oldest lap first. The
// note column is there only when a lap has a note, so a report without notes is what it always was.
QString reportResultsBlock(const ReportInput &input);

// The whole document.
QString buildReportDocument(const ReportInput &input);

// The date and time of the report's footer: the locale's short date, one blank, its long time.
QString reportDateTimeText(const QDateTime &when, const QLocale &locale);

// The file's bytes: the document split at CR LF, every line followed by CR LF, UTF-8 with BOM.
QByteArray reportFileBytes(const QString &document);

// Replaces the file at path at once; an earlier report stays whole when writing fails. Its folder
// is made first when it does not exist yet; the temporary files of killed writes to the same
// name are removed (removeStaleSaveFiles).
bool writeReportFile(const QString &path, const QString &document, QString *error);

// Where the report is written: "lapsmith.htm" in the documents folder.
QString reportFileName(const QString &documentsFolder);
