/*
 * Turns a stopwatch, live or stored, into a LapSheet and the sheet into the bytes of a CSV or JSON
 * file. The lapSheetOf overloads convert times in days to whole milliseconds once, through
 * durationMSecs, and all later arithmetic is on those integers, so lap times and differences add
 * up exactly. Both writers take each lap's figures from lapRow and so cannot disagree about them.
 * They only build bytes; saveLapExport is the one function here that touches the disk.
 */
#include "export/LapExport.h"

#include "common/AtomicFile.h"
#include "stopwatch/StatePersistence.h"
#include "stopwatch/Stopwatch.h"

#include <QDate>
#include <QTime>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The columns must keep the order in which lapSheetCsv appends its fields.
constexpr QLatin1StringView CsvHeader(
    "Lap,Lap time,Lap time (ms),Total,Total (ms),Difference,Difference (ms),Note\r\n");

// Appends text as a quoted JSON string. Quotes, backslashes and characters below 0x20 are escaped,
// as JSON requires; everything else goes in as it is and becomes UTF-8 when the whole document is
// converted.
void appendJsonString(QString &out, const QString &text)
{
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += u"\\\""_s;
            break;
        case u'\\':
            out += u"\\\\"_s;
            break;
        case u'\n':
            out += u"\\n"_s;
            break;
        case u'\r':
            out += u"\\r"_s;
            break;
        case u'\t':
            out += u"\\t"_s;
            break;
        default:
            if (c.unicode() < 0x20) {
                out += u"\\u00"_s;
                // The two hex digits of a control character: 0x1f gives 1 (0x1f >> 4) and f (0x1f
                // & 15), after the fixed "00".
                out += QChar(u"0123456789abcdef"[c.unicode() >> 4]);
                out += QChar(u"0123456789abcdef"[c.unicode() & 15]);
            } else {
                out += c;
            }
        }
    }
    out += u'"';
}

QString stateName(LapSheet::State state)
{
    switch (state) {
    case LapSheet::State::Running:
        return u"running"_s;
    case LapSheet::State::Stopped:
        return u"stopped"_s;
    case LapSheet::State::Reset:
        break;
    }
    return u"reset"_s;
}

// "2026-12-25T14:03:07.120+01:00": the offset always as hours and minutes, "+00:00" for UTC too.
QString isoMoment(const QDateTime &moment)
{
    const int offset = moment.offsetFromUtc();
    // The sign is taken off before dividing, so that hours and minutes both come out positive:
    // -12600 s is 210 minutes, written "-03:30".
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    return moment.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + (offset < 0 ? u'-' : u'+')
        + u"%1:%2"_s.arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}

// The total at the newest lap, or 0 without laps, so that the running lap then counts from the
// start.
qint64 lastSplit(const LapSheet &sheet)
{
    return sheet.splitMSecs.isEmpty() ? 0 : sheet.splitMSecs.constLast();
}

} // namespace

qint64 durationMSecs(DateTime duration)
{
    // Rounded, not truncated: a whole number of milliseconds kept as a fraction of a day can come
    // back a hair too small, and truncating would lose a millisecond.
    const double ms = std::round(duration * MSecsPerDay);
    // Far beyond any run, and no undefined conversion for what is not a number.
    if (!std::isfinite(ms) || std::fabs(ms) > 9.0e15)
        return 0;
    return qint64(ms);
}

QDateTime momentOf(DateTime localWallClock)
{
    const qint64 ms = durationMSecs(localWallClock);
    constexpr qint64 PerDay = 86400000;
    qint64 day = ms / PerDay;
    qint64 ofDay = ms % PerDay;
    // Division truncates toward zero, so a value before day 0 leaves a negative remainder. For -1
    // ms, day 0 and remainder -1 become day -1 and 86399999, the last millisecond of 1899-12-29.
    if (ofDay < 0) {
        ofDay += PerDay;
        --day;
    }
    const QDate date = QDate(1899, 12, 30).addDays(day);
    const QDateTime local(date, QTime::fromMSecsSinceStartOfDay(int(ofDay)));
    if (!local.isValid())
        return {};
    // The offset in force at that moment is fixed into the value, so isoMoment reads it back
    // whatever the time zone does later.
    return local.toOffsetFromUtc(local.offsetFromUtc());
}

LapSheet lapSheetOf(const Stopwatch &stopwatch)
{
    LapSheet sheet;
    // A clear stopwatch gives the default sheet: state Reset, an invalid start, a zero total and
    // no laps.
    if (stopwatch.isClear())
        return sheet;
    sheet.state = stopwatch.isRunning() ? LapSheet::State::Running : LapSheet::State::Stopped;
    sheet.started = momentOf(stopwatch.startTime());
    sheet.totalMSecs = durationMSecs(stopwatch.elapsed());
    sheet.splitMSecs.reserve(stopwatch.laps().size());
    for (const DateTime split : stopwatch.laps())
        sheet.splitMSecs.append(durationMSecs(split));
    sheet.notes = stopwatch.notes();
    return sheet;
}

LapSheet lapSheetOf(const StoredStopwatch &stored, DateTime now)
{
    LapSheet sheet;
    if (stored.isClear)
        return sheet;
    sheet.state = stored.isStopped ? LapSheet::State::Stopped : LapSheet::State::Running;
    // A stopped stopwatch shows the total it had at its stop, however long ago that was; its
    // start moves on by the time since, as it does when the program comes back.
    const DateTime end = stored.isStopped ? stored.stopTime : now;
    // Started 10:00, stopped 10:05, exported 10:20: the start becomes 10:15 and the total stays 5
    // minutes, so start plus total is the moment of the export.
    sheet.started = momentOf(stored.isStopped ? stored.startTime + (now - stored.stopTime) : stored.startTime);
    sheet.totalMSecs = durationMSecs(end - stored.startTime);
    sheet.splitMSecs.reserve(stored.laps.size());
    for (const DateTime split : stored.laps)
        sheet.splitMSecs.append(durationMSecs(split));
    sheet.notes = stored.notes;
    return sheet;
}

// Splits are running totals, so a lap is the step between two of them, and its difference compares
// two such steps. Splits 10000, 21000 and 30000 give the third lap 30000 - 21000 = 9000 ms against
// 11000 before it: a difference of -2000. index must be within splitMSecs.
LapRow lapRow(const LapSheet &sheet, qsizetype index)
{
    LapRow row;
    row.number = index + 1;
    row.totalMSecs = sheet.splitMSecs.at(index);
    const qint64 previous = index > 0 ? sheet.splitMSecs.at(index - 1) : 0;
    row.lapMSecs = row.totalMSecs - previous;
    if (index > 0) {
        // The second lap has no split two places back; its predecessor counts from 0.
        const qint64 previousLap = previous - (index > 1 ? sheet.splitMSecs.at(index - 2) : 0);
        row.hasDifference = true;
        row.differenceMSecs = row.lapMSecs - previousLap;
    }
    // notes may be shorter than the list of laps; the laps beyond its end get an empty note.
    if (index < sheet.notes.size())
        row.note = sheet.notes.at(index);
    return row;
}

QString csvField(const QString &text)
{
    bool quote = false;
    for (const QChar c : text) {
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
            quote = true;
            break;
        }
    }
    if (!quote)
        return text;
    QString field;
    field.reserve(text.size() + 8);
    field += u'"';
    for (const QChar c : text) {
        if (c == u'"')
            field += u'"';
        field += c;
    }
    field += u'"';
    return field;
}

// separator is handed to the time formatters only; the fields are parted by commas whatever it is.
// A sheet without laps gives the header row alone.
QByteArray lapSheetCsv(const LapSheet &sheet, TimeFormat format, QChar separator)
{
    const qsizetype count = sheet.splitMSecs.size();
    QString text;
    text.reserve(CsvHeader.size() + count * 72);
    text += CsvHeader;
    for (qsizetype i = 0; i < count; ++i) {
        const LapRow row = lapRow(sheet, i);
        text += QString::number(row.number);
        text += u',';
        text += formatTimeTextMSecs(row.lapMSecs, format, separator);
        text += u',';
        text += QString::number(row.lapMSecs);
        text += u',';
        text += formatTimeTextMSecs(row.totalMSecs, format, separator);
        text += u',';
        text += QString::number(row.totalMSecs);
        text += u',';
        if (row.hasDifference) {
            text += formatDifferenceText(row.differenceMSecs, format, separator);
            text += u',';
            text += QString::number(row.differenceMSecs);
        } else {
            // Both difference fields stay empty but keep their comma, so that the first record has
            // eight fields like the header.
            text += u',';
        }
        text += u',';
        if (!row.note.isEmpty())
            text += csvField(row.note);
        text += u"\r\n";
    }
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += text.toUtf8();
    return bytes;
}

// Written piece by piece, which keeps the keys in this order; a QJsonObject would sort them.
// parseLapJson reads back format, version, state, totalMs, lapTimeMs and each lap's totalMs and
// note, so a change to one of these must be made there too.
QByteArray lapSheetJson(const LapSheet &sheet, TimeFormat format, QChar separator)
{
    const qsizetype count = sheet.splitMSecs.size();
    // The lap under way, from the last split to the total. parseLapJson refuses a file in which
    // lapTimeMs differs from this.
    const qint64 lapTime = sheet.totalMSecs - lastSplit(sheet);
    QString out;
    out.reserve(400 + count * 170);
    out += u"{\n  \"format\": \"lapsmith-laps\",\n  \"version\": 1,\n  \"state\": "_s;
    appendJsonString(out, stateName(sheet.state));
    out += u",\n  \"started\": "_s;
    if (sheet.started.isValid())
        appendJsonString(out, isoMoment(sheet.started));
    else
        out += u"null"_s;
    out += u",\n  \"timeFormat\": "_s;
    appendJsonString(out, timeFormatName(format));
    out += u",\n  \"total\": "_s;
    appendJsonString(out, formatTimeTextMSecs(sheet.totalMSecs, format, separator));
    out += u",\n  \"totalMs\": "_s;
    out += QString::number(sheet.totalMSecs);
    out += u",\n  \"lapTime\": "_s;
    appendJsonString(out, formatTimeTextMSecs(lapTime, format, separator));
    out += u",\n  \"lapTimeMs\": "_s;
    out += QString::number(lapTime);
    out += u",\n  \"laps\": ["_s;
    for (qsizetype i = 0; i < count; ++i) {
        const LapRow row = lapRow(sheet, i);
        out += i == 0 ? u"\n    {\"lap\": "_s : u",\n    {\"lap\": "_s;
        out += QString::number(row.number);
        out += u", \"lapTime\": "_s;
        appendJsonString(out, formatTimeTextMSecs(row.lapMSecs, format, separator));
        out += u", \"lapTimeMs\": "_s;
        out += QString::number(row.lapMSecs);
        out += u", \"total\": "_s;
        appendJsonString(out, formatTimeTextMSecs(row.totalMSecs, format, separator));
        out += u", \"totalMs\": "_s;
        out += QString::number(row.totalMSecs);
        out += u", \"difference\": "_s;
        if (row.hasDifference)
            appendJsonString(out, formatDifferenceText(row.differenceMSecs, format, separator));
        else
            out += u"null"_s;
        out += u", \"differenceMs\": "_s;
        out += row.hasDifference ? QString::number(row.differenceMSecs) : u"null"_s;
        out += u", \"note\": "_s;
        appendJsonString(out, row.note);
        out += u'}';
    }
    out += count > 0 ? u"\n  ]\n}\n"_s : u"]\n}\n"_s;
    return out.toUtf8();
}

bool saveLapExport(const QString &path, const QByteArray &bytes, QString *error)
{
    removeStaleSaveFiles(path);
    return writeFileAtomically(path, bytes, error);
}

// Adds the extension only to a name that has none: "laps" becomes "laps.csv", while "laps.txt"
// stays. A path ending in a slash has no file name and is returned unchanged.
QString withExportExtension(const QString &fileName, const QString &extension)
{
    // Only dots after the last slash count, so "v1.2/laps" still gets its extension. Without a
    // slash, -1 + 1 starts the name at 0.
    qsizetype nameStart = fileName.lastIndexOf(u'/') + 1;
#ifdef Q_OS_WIN
    nameStart = qMax(nameStart, fileName.lastIndexOf(u'\\') + 1);
#endif
    if (nameStart >= fileName.size())
        return fileName;
    // A dot at the very start marks a hidden file, not an extension: ".laps" becomes ".laps.csv".
    if (fileName.lastIndexOf(u'.') > nameStart)
        return fileName;
    return fileName + u'.' + extension;
}
