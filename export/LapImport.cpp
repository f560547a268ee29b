/*
 * Reads the JSON lap files that lapSheetJson writes back into times in days and notes.
 * loadLapJsonFile guards the file's kind and size and passes the bytes to parseLapJson, which
 * checks the structure and that the figures agree with each other. Only the millisecond numbers
 * are used; the formatted time texts and the differences are ignored. The caller's result is
 * assigned only after the last check, so a refused file leaves it untouched.
 */
#include "export/LapImport.h"

#include "common/LapLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Whole milliseconds a double holds exactly.
constexpr double MaxMSecs = 9007199254740992.0; // 2^53

// Accepts only whole numbers from 0 to 2^53: 1500 passes, while 12.5, -1, the text "1500" and a
// missing key are refused. The bound also keeps the conversion to qint64 in range.
bool readMSecs(const QJsonValue &value, qint64 *msecs)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    // Written as a negated range, so that a value that is not a number would fail it as well.
    if (!(d >= 0 && d <= MaxMSecs) || std::floor(d) != d)
        return false;
    *msecs = qint64(d);
    return true;
}

} // namespace

// A cheap guess from the first character that is neither byte-order mark nor white space; whether
// the rest is a lap file is for parseLapJson to tell.
bool looksLikeLapJson(const QByteArray &bytes)
{
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < bytes.size() && (bytes.at(i) == ' ' || bytes.at(i) == '\t' || bytes.at(i) == '\r' || bytes.at(i) == '\n'))
        ++i;
    return i < bytes.size() && bytes.at(i) == '{';
}

bool parseLapJson(const QByteArray &bytes, LoadedLapFile *loaded, QString *error)
{
    // error may be null, and then only the false result tells of the failure.
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(u"it is not valid JSON (%1 at byte %2)"_s.arg(parseError.errorString()).arg(parseError.offset));
    if (!document.isObject())
        return fail(u"it is not a lap file of Lapsmith"_s);
    const QJsonObject root = document.object();
    // A missing key or a value of another type compares unequal too, so it is refused here.
    if (root.value(u"format"_s) != QJsonValue(u"lapsmith-laps"_s))
        return fail(u"it is not a lap file of Lapsmith"_s);
    const QJsonValue version = root.value(u"version"_s);
    if (!version.isDouble() || version.toDouble() != std::floor(version.toDouble()) || version.toDouble() < 1)
        return fail(u"its version is missing or not a whole number"_s);
    // Refused before anything else is read, since a later version may give the same keys another
    // meaning.
    if (version.toDouble() > 1)
        return fail(u"it was written by a later version of Lapsmith (lap file version %1)"_s.arg(version.toDouble()));

    // toString() gives an empty string for a missing or non-text value, which matches none of the
    // three names.
    const QString state = root.value(u"state"_s).toString();
    if (state != u"running"_s && state != u"stopped"_s && state != u"reset"_s)
        return fail(u"its state is not \"running\", \"stopped\" or \"reset\""_s);
    qint64 total = 0;
    qint64 lapTime = 0;
    if (!readMSecs(root.value(u"totalMs"_s), &total))
        return fail(u"its total (totalMs) is not a whole number of milliseconds"_s);
    if (!readMSecs(root.value(u"lapTimeMs"_s), &lapTime))
        return fail(u"its lap time (lapTimeMs) is not a whole number of milliseconds"_s);
    const QJsonValue lapsValue = root.value(u"laps"_s);
    if (!lapsValue.isArray())
        return fail(u"it has no list of laps"_s);
    const QJsonArray laps = lapsValue.toArray();
    // Tested before the loop, so the lists never reserve room for more laps than a stopwatch
    // keeps.
    if (laps.size() > kMaxLaps)
        return fail(u"it holds %1 laps, more than the %2 a stopwatch keeps"_s.arg(laps.size()).arg(kMaxLaps));
    if (state == u"reset"_s && (total != 0 || !laps.isEmpty()))
        return fail(u"it says the stopwatch is reset but holds a time"_s);

    // Filled apart from loaded, since a later lap may still fail.
    LoadedLapFile result;
    result.results.laps.reserve(laps.size());
    result.notes.reserve(laps.size());
    qint64 previous = 0;
    bool anyNote = false;
    for (qsizetype i = 0; i < laps.size(); ++i) {
        const QJsonValue lapValue = laps.at(i);
        const QString where = u"lap %1"_s.arg(i + 1);
        if (!lapValue.isObject())
            return fail(u"its %1 is not an object"_s.arg(where));
        const QJsonObject lap = lapValue.toObject();
        qint64 split = 0;
        if (!readMSecs(lap.value(u"totalMs"_s), &split))
            return fail(u"the total (totalMs) of its %1 is not a whole number of milliseconds"_s.arg(where));
        // Equal splits are allowed: a lap may be 0 ms long. With previous starting at 0 and the
        // test against the total, the splits stay in order between 0 and total.
        if (split < previous)
            return fail(u"its %1 ends before the lap before it"_s.arg(where));
        if (split > total)
            return fail(u"its %1 ends after the total"_s.arg(where));
        const QJsonValue note = lap.value(u"note"_s);
        // A note that is missing or null counts as no note, and toString() below makes it empty.
        if (!note.isUndefined() && !note.isNull() && !note.isString())
            return fail(u"the note of its %1 is not text"_s.arg(where));
        result.results.laps.append(double(split) / MSecsPerDay);
        result.notes.append(note.toString());
        anyNote = anyNote || !note.toString().isEmpty();
        previous = split;
    }
    // previous now holds the last split, or 0 without laps. With a total of 30000 and a last split
    // of 21000, lapTimeMs has to be 9000.
    if (lapTime != total - previous)
        return fail(u"its lap time does not match its total and last lap"_s);
    // An empty list stands for no notes at all; otherwise there is one entry per lap, empty ones
    // included.
    if (!anyNote)
        result.notes.clear();
    // A running or stopped file with a total of 0 passes the checks but holds no result, so its
    // laps, which can only be at 0, are dropped with their notes. Running and stopped are treated
    // alike.
    result.results.valid = state != u"reset"_s && total > 0;
    if (result.results.valid) {
        result.results.total = double(total) / MSecsPerDay;
        result.results.lapTime = double(lapTime) / MSecsPerDay;
    } else {
        result.results.laps.clear();
        result.notes.clear();
    }
    // loaded may be null, which makes the call a mere check.
    if (loaded)
        *loaded = std::move(result);
    return true;
}

bool loadLapJsonFile(const QString &path, LoadedLapFile *loaded, QString *error)
{
    QFile file(path);
    QString cause;
    // A path that does not exist passes this test, so that open() below supplies the system's own
    // error text.
    if (const QFileInfo info(path); info.exists() && !info.isFile()) {
        cause = u"it is not a regular file"_s;
    } else if (!file.open(QIODevice::ReadOnly)) {
        cause = file.errorString();
    } else if (file.size() > MaxResultsTextBytes) {
        cause = u"it is too large to be a lap file (more than %1 MB)"_s.arg(MaxResultsTextBytes / (1024 * 1024));
    } else {
        // The size is tested again on what was read, because the file may have grown since size()
        // was asked; one byte beyond the limit is enough to tell.
        const QByteArray bytes = file.read(MaxResultsTextBytes + 1);
        if (bytes.size() > MaxResultsTextBytes)
            cause = u"it is too large to be a lap file (more than %1 MB)"_s.arg(MaxResultsTextBytes / (1024 * 1024));
        else if (file.error() != QFileDevice::NoError)
            cause = file.errorString();
        else if (parseLapJson(bytes, loaded, &cause))
            return true;
    }
    if (error)
        *error = u"Cannot load \"%1\": %2. The stopwatch is left as it is."_s.arg(QDir::toNativeSeparators(path), cause);
    return false;
}
