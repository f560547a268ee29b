/*
 * Builds the results as one HTML string and writes it to disk as UTF-8. buildReportDocument joins
 * title, style block, results and footer; reportResultsBlock supplies the two time paragraphs and,
 * when there are rows, the lap table that reportLapTableHeader opens. writeReportFile takes the
 * finished string, has reportFileBytes turn it into bytes and replaces the file. Nothing is kept
 * between calls: everything shown comes from the ReportInput, whose label and date texts must be
 * ready beforehand.
 */
#include "export/Report.h"

#include "common/AtomicFile.h"

#include "common/OrvantaLib.h"
#include "export/ResultsText.h"
#include "i18n/OrvantaLanguages.h"
#include "stopwatch/TimeText.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

constexpr QLatin1StringView LineBreak("\r\n");

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// Whether a lap shown in the table has a note.
bool hasNotes(const ReportInput &input, qsizetype rows)
{
    // Only notes of laps that get a row count, so a note beyond the table cannot bring in an
    // otherwise empty column. The notes list may be shorter than the laps.
    const qsizetype n = qMin(rows, input.notes.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (!input.notes.at(i).isEmpty())
            return true;
    }
    return false;
}

qsizetype tableRows(const ReportInput &input)
{
    // A negative row count becomes 0, and the number of splits is the upper limit, so indexing
    // laps by row stays in range: 5 rows with 3 splits give 3.
    return qMin(qsizetype(qMax(input.rowCount, 0)), input.laps.size());
}

QString reportTitle(const ReportInput &input)
{
    // The version is escaped here, so buildReportDocument inserts the title as it is; escaping it
    // again would show the entities as text.
    return u"Lapsmith "_s + escaped(input.productVersion);
}

} // namespace

QString reportStyleSheet()
{
    // The lap table refers to these classes by name: style50 for the header cells, style0 for the
    // rows.
    return u"<style type=\"text/css\"><!--\r\n"
           ".style50 { font-family: 'Tahoma,Arial'; font-size: 14px; color: rgb(0,0,0); "
           "background-color: rgb(236,233,216)}\r\n"
           ".style0 { font-family: 'Tahoma,Arial'; font-size: 18px; color: rgb(0,0,0); "
           "background-color: rgb(255,255,255)}\r\n"
           "table { border-width: 1px; border-style: solid; border-color: #707070; "
           "border-collapse: collapse; }\r\n"
           "th, td { border-width: 1px; border-style: solid; border-color: #707070; }\r\n"
           "--></style>"_s;
}

QString reportLapTableHeader(const ReportInput &input)
{
    QString text = u"\r\n<table cellspacing=0 border=0>"_s;
    text += u"<tr>"_s;
    text += u"<td width=50 align=center class=style50><b>"_s;
    text += escaped(input.lapPrefix);
    text += u"</b></td>"_s;
    text += u"<td width=200 align=center class=style50><b>"_s;
    text += escaped(catalogText(input.languages, 26, u"Time"_s));
    text += u"</b></td>"_s;
    text += u"<td width=200 align=center class=style50><b>"_s;
    text += escaped(catalogText(input.languages, 57, u"Stopwatch"_s));
    text += u"</b></td>"_s;
    // The same test on the same row count decides the note cells in reportResultsBlock. Both must
    // agree, or header and rows would differ in their number of columns.
    if (hasNotes(input, tableRows(input))) {
        text += u"<td width=200 align=left class=style50><b>"_s;
        text += escaped(catalogText(input.languages, 295, u"Note"_s));
        text += u"</b></td>"_s;
    }
    // The table element stays open here; the caller adds the rows and the closing tag.
    text += u"</tr>"_s;
    return text;
}

QString reportResultsBlock(const ReportInput &input)
{
    QString text = u"<p style=\"font-family: 'Tahoma,Arial'; font-size: 20px;\">"_s;
    text += escaped(catalogText(input.languages, 99, u"Lap"_s));
    text += u": "_s;
    text += escaped(input.lapLabelText);
    text += u"</p>"_s;
    text += u"<p style=\"font-family: 'Tahoma,Arial'; font-size: 26px;\">"_s;
    text += escaped(catalogText(input.languages, 57, u"Stopwatch"_s));
    text += u": "_s;
    text += escaped(input.totalLabelText);
    text += u"</p>"_s;

    // One row per row of the lap list; a row without a split (which the list never has) is left out.
    const qsizetype rows = tableRows(input);
    if (rows == 0)
        return text;
    const bool notes = hasNotes(input, rows);
    text += reportLapTableHeader(input);
    // A rough guess of 150 characters a row plus the closing tag. It only saves reallocations;
    // long notes still fit because the string grows.
    text.reserve(text.size() + rows * 150 + 12);
    for (qsizetype i = 1; i <= rows; ++i) {
        const DateTime split = input.laps.at(i - 1);
        // Splits count from the start of the run, so a lap's own time is the difference from the
        // split before it, and the first lap is measured from 0. Splits of 10 s and 25 s give laps
        // of 10 s and 15 s.
        const DateTime previous = i > 1 ? input.laps.at(i - 2) : 0.0;
        text += u"<tr class=style0>"_s;
        text += u"<td align=center>"_s;
        text += QString::number(i);
        text += u"</td>"_s;
        text += u"<td align=center>"_s;
        text += escaped(formatTimeText(split - previous));
        text += u"</td>"_s;
        text += u"<td align=center>"_s;
        text += escaped(formatTimeText(split));
        text += u"</td>"_s;
        if (notes) {
            // A note is one line of the file: its line breaks show as breaks.
            text += u"<td align=left>"_s;
            // value() gives an empty string for a lap past the end of the notes. Escaping comes
            // before the breaks are put in, since afterwards it would turn the br tags into
            // visible text.
            QString note = escaped(input.notes.value(i - 1));
            // The pair CR LF has to go first: replaced singly, its two characters would give two
            // breaks. Thus "a", CR LF, "b" becomes a<br>b.
            note.replace(u"\r\n"_s, u"<br>"_s).replace(u'\r', u"<br>"_s).replace(u'\n', u"<br>"_s);
            text += note;
            text += u"</td>"_s;
        }
        text += u"</tr>"_s;
        text += LineBreak;
    }
    text += u"</table>"_s;
    text += LineBreak;
    return text;
}

QString buildReportDocument(const ReportInput &input)
{
    const QString title = reportTitle(input);
    QString text = u"<html><head><title>"_s;
    text += title;
    text += u"</title>"_s;
    text += u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"_s;
    text += reportStyleSheet();
    text += u"</head><body>"_s;
    text += u"<h1> "_s;
    text += title;
    text += u"</h1>"_s;
    text += reportResultsBlock(input);
    text += u"<p><table border=0 cellpadding=0 cellspacing=0><tr><td align=right bgcolor=#6699cc "
            "width=460><font color=\"white\" face=\"Tahoma,Arial\" size=\"1\">"_s;
    text += escaped(input.dateTimeText);
    text += u"<br>"_s;
    text += escaped(input.rightsNotice);
    text += u"<br>"_s;
    text += u"<a href=\""_s;
    text += escaped(input.siteRoot);
    text += u"\">"_s;
    text += u"Lapsmith"_s;
    text += u"</a><br>"_s;
    text += u"</font></td></tr></table></p></body></html>"_s;
    return text;
}

QString reportDateTimeText(const QDateTime &when, const QLocale &locale)
{
    return locale.toString(when.date(), QLocale::ShortFormat) + u' '
        + locale.toString(when.time(), QLocale::LongFormat);
}

QByteArray reportFileBytes(const QString &document)
{
    // Splitting and joining again gives the last line its CR LF whether or not the document
    // already ends in one. Only one empty last part is dropped, so a deliberate blank line at the
    // end survives. An empty document yields just the byte-order mark.
    QStringList lines = document.split(LineBreak);
    // A final line break makes no empty last line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString text;
    text.reserve(document.size() + 2);
    for (const QString &line : std::as_const(lines)) {
        text += line;
        text += LineBreak;
    }
    // The mark and the encoding match the UTF-8 charset that the document's meta element declares.
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

bool writeReportFile(const QString &path, const QString &document, QString *error)
{
    // A new account may have no documents folder yet: it is made as the user would make it (the
    // umask decides its mode), with any folders above it that are missing too.
    const QString folder = QFileInfo(path).path();
    // mkpath runs only when the folder is not there, and a failure ends the call before anything
    // is written or cleaned up.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        if (error) {
            *error = u"Cannot save \"%1\": the folder \"%2\" could not be created"_s.arg(
                QDir::toNativeSeparators(path), QDir::toNativeSeparators(folder));
        }
        return false;
    }
    removeStaleSaveFiles(path); // what killed prints left behind
    return writeFileAtomically(path, reportFileBytes(document), error);
}

QString reportFileName(const QString &documentsFolder)
{
    return joinPath(documentsFolder, u"lapsmith.htm"_s);
}
