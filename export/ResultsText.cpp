/*
 * Turns splits into tab-separated result lines and back, and moves those lines to and from files.
 * For saving, buildResultsText makes the lines, and joinResultsText and the encoder make the
 * bytes. For loading, loadResultsFile fills the lines through readResultsText; isResultsText
 * judges their shape, and parseLoadedResults extracts the times. The two parsing steps are
 * separate, since a line can have the right shape and still give no usable time. Order matters
 * throughout: splits are held oldest first, but the text lists them newest first.
 */
#include "export/ResultsText.h"

#include "common/AtomicFile.h"

#include "common/TextUtils.h"
#include "stopwatch/TimeText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString Tab = u"\t"_s;
constexpr QLatin1StringView LineBreak("\r\n");

// "hh:nn:ss.zz" plus a "0" makes the hundredths three millisecond digits.
DateTime parseField(const QString &field)
{
    return parseTimeText(field + u'0');
}

// Field 3 and everything after it.
DateTime parseTotal(const QString &line)
{
    return parseField(textAfter(textAfter(line, Tab), Tab));
}

QString lapLine(const QString &lapPrefix, qsizetype number, const QString &lapTime,
                const QString &total)
{
    QString line;
    // The 12 spare characters cover the two tabs and a lap number of up to ten digits.
    line.reserve(lapPrefix.size() + 12 + lapTime.size() + total.size());
    line += lapPrefix;
    line += QString::number(number);
    line += u'\t';
    line += lapTime;
    line += u'\t';
    line += total;
    return line;
}

} // namespace

QStringList buildResultsText(const QList<DateTime> &laps, const QString &lapPrefix,
                             const QString &lapLabelText, const QString &totalLabelText)
{
    QStringList lines;
    if (laps.isEmpty()) {
        // This line has no tab and no label, which is how isResultsText tells a run without laps
        // from ordinary result lines.
        lines.append(totalLabelText);
        return lines;
    }
    const qsizetype count = laps.size();
    lines.reserve(count + 1);
    // The running lap has no split yet, so it takes the next number and the label texts as shown.
    // With splits of 10 s and 25 s, the rows are 3 (running), 2 with 15 s and 1 with 10 s.
    lines.append(lapLine(lapPrefix, count + 1, lapLabelText, totalLabelText));
    for (qsizetype k = count; k >= 1; --k) {
        const DateTime split = laps.at(k - 1);
        const DateTime previous = k > 1 ? laps.at(k - 2) : 0.0;
        lines.append(lapLine(lapPrefix, k, formatTimeText(split - previous), formatTimeText(split)));
    }
    return lines;
}

QString joinResultsText(const QStringList &lines)
{
    // Adding up the exact length first, two characters per line for CR LF, lets the text be built
    // in one allocation.
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 2;
    QString text;
    text.reserve(size);
    for (const QString &line : lines) {
        text += line;
        text += LineBreak;
    }
    return text;
}

ResultsLine parseResultsLine(const QString &line)
{
    const QString afterLabel = textAfter(line, Tab);
    ResultsLine result;
    result.lapTime = parseField(textBefore(afterLabel, Tab));
    result.total = parseField(textAfter(afterLabel, Tab));
    return result;
}

namespace {

// "hh?nn?ss" with optional "?zz" or "?zzz": digits where the time text has them and no digit
// where it has separators. The values are not checked: that is the parser's business.
bool isTimeTextShape(QStringView text)
{
    text = text.trimmed();
    // The lengths are those of a time without a fraction, with two fraction digits and with three.
    if (text.size() != 8 && text.size() != 11 && text.size() != 12)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool digit = text.at(i) >= u'0' && text.at(i) <= u'9';
        const bool separatorPlace = i == 2 || i == 5 || i == 8;
        // One comparison refuses both mistakes: a digit where a separator belongs, and anything
        // else where a digit belongs. Any non-digit passes as separator, and "99:99:99" has the
        // right shape.
        if (digit == separatorPlace)
            return false;
    }
    return true;
}

} // namespace

bool isResultsText(const QStringList &lines)
{
    // all_of is also true for an empty list, so first() below is reached only when there is a
    // line.
    if (std::all_of(lines.cbegin(), lines.cend(), [](const QString &l) { return l.trimmed().isEmpty(); }))
        return true;
    const QString &line = lines.first();
    if (!line.contains(Tab))
        return isTimeTextShape(line);
    const QString afterLabel = textAfter(line, Tab);
    // Here the third field is cut at a further tab, while parseResultsLine reads it to the end of
    // the line.
    return isTimeTextShape(textBefore(afterLabel, Tab)) && isTimeTextShape(textBefore(textAfter(afterLabel, Tab), Tab));
}

LoadedResults parseLoadedResults(const QStringList &lines)
{
    LoadedResults result;
    if (lines.isEmpty())
        return result;
    const ResultsLine first = parseResultsLine(lines.first());
    // Zero stands for an unreadable field as well as for a zero time, so either one leaves the
    // result invalid and without laps.
    if (first.lapTime == 0 || first.total == 0)
        return result;
    result.valid = true;
    result.lapTime = first.lapTime;
    result.total = first.total;
    // The file lists laps newest first; taken from the bottom up they come out oldest first.
    result.laps.reserve(lines.size() - 1);
    for (qsizetype i = lines.size() - 1; i >= 1; --i) {
        const DateTime total = parseTotal(lines.at(i));
        if (total != 0)
            result.laps.append(total);
    }
    return result;
}

QByteArray resultsTextBytes(const QStringList &lines, TextEncoding encoding)
{
    return encodeText(joinResultsText(lines), encoding);
}

bool writeResultsText(QIODevice &device, const QStringList &lines, TextEncoding encoding,
                      QString *error)
{
    const QByteArray bytes = resultsTextBytes(lines, encoding);
    // A short write counts as a failure too, though part of the text may then already be in the
    // device.
    if (device.write(bytes) != bytes.size()) {
        if (error)
            *error = device.errorString();
        return false;
    }
    return true;
}

bool readResultsText(QIODevice &device, QStringList *lines, TextEncoding *encoding,
                     QString *error)
{
    // Returns false so that each failing path can report and leave in one statement; error may be
    // null.
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const auto tooLarge = [&fail] {
        return fail(u"The file is too large to be a results file (more than %1 MB)."_s.arg(
            MaxResultsTextBytes / (1024 * 1024)));
    };

    QByteArray bytes;
    // A random-access device knows its size, so a file that is too large is refused before any of
    // it is read. Only what lies after the current position counts.
    if (!device.isSequential()) {
        const qint64 remaining = device.size() - device.pos();
        if (remaining > MaxResultsTextBytes)
            return tooLarge();
        if (remaining > 0)
            bytes.reserve(qsizetype(remaining));
    }
    char chunk[64 * 1024];
    for (;;) {
        const qint64 n = device.read(chunk, qint64(sizeof chunk));
        if (n < 0)
            return fail(device.errorString());
        if (n == 0)
            break;
        // This check covers sequential devices, and files that grow while being read. It comes
        // before the append, so the buffer stays within the limit; exactly 64 MB is still
        // accepted.
        if (bytes.size() + n > MaxResultsTextBytes)
            return tooLarge();
        bytes.append(chunk, qsizetype(n));
    }

    TextEncoding found = TextEncoding::Ansi;
    const QString text = decodeText(bytes, &found);
    // Both outputs are optional and are assigned after the last way to fail, which keeps them
    // untouched on an error.
    if (lines)
        *lines = splitLines(text);
    if (encoding)
        *encoding = found;
    return true;
}

bool saveResultsFile(const QString &path, const QStringList &lines, TextEncoding encoding,
                     QString *error)
{
    // What an earlier save to the same name left when it was killed, by the rule Data.ini's
    // leftovers go by (complete temporary files older than a minute).
    removeStaleSaveFiles(path);
    return writeFileAtomically(path, resultsTextBytes(lines, encoding), error);
}

bool loadResultsFile(const QString &path, QStringList *lines, TextEncoding *encoding,
                     QString *error)
{
    QFile file(path);
    // Each failing branch below leaves its reason here, and the shared end wraps it with the path.
    // A missing file passes the regular-file test and fails at open, which supplies the system's
    // message.
    QString cause;
    if (const QFileInfo info(path); info.exists() && !info.isFile())
        cause = u"it is not a regular file"_s; // a pipe would block the open until someone writes to it
    else if (!file.open(QIODevice::ReadOnly))
        cause = file.errorString();
    else if (readResultsText(file, lines, encoding, &cause))
        return true;
    if (error)
        *error = u"Cannot read \"%1\": %2"_s.arg(QDir::toNativeSeparators(path), cause);
    return false;
}

QString withDefaultExtension(const QString &fileName)
{
    // Without a slash, lastIndexOf gives -1 and the name starts at 0.
    qsizetype nameStart = fileName.lastIndexOf(u'/') + 1;
#ifdef Q_OS_WIN
    // Windows accepts both separators, so whichever comes last begins the name.
    nameStart = qMax(nameStart, fileName.lastIndexOf(u'\\') + 1);
#endif
    if (nameStart >= fileName.size())
        return fileName; // empty, or a folder
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // The dot must lie beyond the name's first character. "a.b/laps" has its dot in the folder and
    // ".laps" has it at the start, so both get ".txt"; "laps.csv" stays as it is.
    if (dot > nameStart)
        return fileName;
    return fileName + u".txt"_s;
}

QString resultsFileFilter(const QString &textFiles, const QString &allFiles)
{
#ifdef Q_OS_WIN
    return textFiles + u" (*.txt);;"_s + allFiles + u" (*.*)"_s;
#else
    // "*.*" would hide every file without a dot in its name here.
    return textFiles + u" (*.txt);;"_s + allFiles + u" (*)"_s;
#endif
}
