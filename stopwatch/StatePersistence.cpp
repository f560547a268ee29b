/*
 * Carries stopwatch state between memory and the ini store, for one stopwatch or the whole set.
 * Reading takes the first stopwatch from the section the store is on, then follows the numbers in
 * the list section to one section for each further stopwatch; all go through readState, which
 * limits the laps a stored count can ask for. Writing mirrors this inside one outer batch, whose
 * commit gives the result. SectionScope objects redirect the same key names to another section, so
 * their lifetimes decide where a value lands. Notes are escaped on the way out and unescaped on
 * the way in.
 */
#include "stopwatch/StatePersistence.h"

#include "settings/AppIniClass.h"
#include "common/LapLimit.h"
#include "stopwatch/Stopwatch.h"

#include <algorithm>

namespace {

const QString LapPrefix = QStringLiteral("Lap");
const QString NotePrefix = QStringLiteral("Note");
const QString ListSection = QStringLiteral("Stopwatches");

// Reads from whichever section is current. maxCount must not be negative, as it is the upper bound
// of a range that starts at 0.
StoredStopwatch readState(const AppIni &ini, DateTime now, qsizetype maxCount)
{
    StoredStopwatch state;
    state.startTime = ini.readDateTime(QStringLiteral("StartTime"), now);
    state.startTimeLap = ini.readDateTime(QStringLiteral("StartTimeLap"), now);
    state.stopTime = ini.readDateTime(QStringLiteral("StopTime"), now);
    state.isClear = ini.readBool(QStringLiteral("IsClear"), true);
    state.isStopped = ini.readBool(QStringLiteral("IsStopped"), true);
    const qsizetype count = qBound(qsizetype(0), qsizetype(ini.readInteger(QStringLiteral("LapsCount"), 0)),
                                              maxCount);
    state.laps = ini.readDateTimes(LapPrefix, count, now);
    const QStringList stored = ini.readStrings(NotePrefix, state.laps.size());
    // Empty notes are dropped from the end only, because a note's position ties it to its lap:
    // "a", "", "b", "" keeps three entries.
    qsizetype last = stored.size();
    while (last > 0 && stored.at(last - 1).isEmpty())
        --last;
    state.notes.reserve(last);
    // Unescaping comes first, so that keptLapNote works on the note's own text and not on its
    // escapes.
    for (qsizetype i = 0; i < last; ++i)
        state.notes.append(keptLapNote(unescapedLapNote(stored.at(i))));
    return state;
}

QString hexUnit(char16_t unit)
{
    return QStringLiteral("\\u") + QString::number(uint(unit), 16).rightJustified(4, u'0').toUpper();
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

// A file with n value lines cannot hold more than n laps, so the larger of the two numbers never
// cuts off stored ones.
qsizetype maxStoredLaps(qsizetype valueLines)
{
    // Laps a count asks for beyond those in the file are filled in and written back, up to the
    // most a stopwatch holds; the store's file limit leaves room for that many (LapLimit.h). Laps
    // that are in the file are all kept, also beyond the limit (a file of an earlier version).
    return qMax<qsizetype>(kMaxLaps, valueLines);
}

StoredStopwatch readStoredStopwatch(const AppIni &ini, DateTime now)
{
    return readState(ini, now, maxStoredLaps(ini.valueCount()));
}

StoredStopwatch snapshotOf(const Stopwatch &stopwatch)
{
    StoredStopwatch state;
    state.startTime = stopwatch.startTime();
    state.startTimeLap = stopwatch.startTimeLap();
    state.stopTime = stopwatch.stopTime();
    state.isClear = stopwatch.isClear();
    state.isStopped = !stopwatch.isRunning();
    state.laps = stopwatch.laps(); // shared until the stopwatch changes its list
    state.notes = stopwatch.notes();
    return state;
}

bool writeStoredStopwatch(AppIni &ini, const StoredStopwatch &state, QString *error)
{
    AppIni::Batch batch(ini);
    ini.writeDateTime(QStringLiteral("StartTime"), state.startTime);
    ini.writeDateTime(QStringLiteral("StartTimeLap"), state.startTimeLap);
    ini.writeDateTime(QStringLiteral("StopTime"), state.stopTime);
    ini.writeBool(QStringLiteral("IsClear"), state.isClear);
    ini.writeBool(QStringLiteral("IsStopped"), state.isStopped);
    ini.writeInteger(QStringLiteral("LapsCount"), int(state.laps.size()));
    ini.writeDateTimes(LapPrefix, state.laps); // the list is shared, not copied
    // Only the notes there are: no note of a lap that is gone, or whose note was emptied, stays.
    const qsizetype lapCount = state.laps.size();
    const QStringList &notes = state.notes;
    // True means the key goes. With 3 laps and the notes "a" and "", Note1, Note2 and a leftover
    // Note5 go, while Note0 stays and is written again below. The size test must come before
    // at(n), as notes may be shorter than the laps.
    ini.removeNumberedValues(NotePrefix, [lapCount, &notes](qsizetype n) {
        return n >= lapCount || n >= notes.size() || notes.at(n).isEmpty();
    });
    for (qsizetype i = 0; i < qMin(lapCount, notes.size()); ++i) {
        if (!notes.at(i).isEmpty())
            ini.writeString(NotePrefix + QString::number(i), escapedLapNote(notes.at(i)));
    }
    return batch.commit(error);
}

bool writeStoredStopwatch(AppIni &ini, const Stopwatch &stopwatch)
{
    return writeStoredStopwatch(ini, snapshotOf(stopwatch));
}

QString escapedLapNote(const QString &note)
{
    QString text;
    text.reserve(note.size() + 8);
    const qsizetype n = note.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = note.at(i);
        const char16_t u = c.unicode();
        if (u == u'\\') {
            text += QStringLiteral("\\\\");
        } else if (u == u'\n') {
            text += QStringLiteral("\\n");
        } else if (u == u'\r') {
            text += QStringLiteral("\\r");
        } else if (u == u'\t') {
            text += QStringLiteral("\\t");
        } else if (c.isHighSurrogate() && i + 1 < n && note.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, note.at(i + 1));
            if (QChar::isNonCharacter(code)) {
                text += hexUnit(u);
                text += hexUnit(note.at(i + 1).unicode());
            } else {
                text += c;
                text += note.at(i + 1);
            }
            // The low half has been dealt with; met again by the loop, it would be taken for a
            // lone surrogate.
            ++i;
        } else if (u == u' ' ? (i == 0 || i == n - 1)
                             : (u < 0x20 || (u >= 0x7F && u < 0xA0) || c.isSpace() || c.isSurrogate()
                                || u == 0xFEFF || c.isNonCharacter())) {
            text += hexUnit(u);
        } else {
            text += c;
        }
    }
    return text;
}

QString unescapedLapNote(const QString &text)
{
    if (!text.contains(u'\\'))
        return text;
    QString note;
    note.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // A backslash at the very end has nothing to escape and is kept.
        if (c != u'\\' || i + 1 >= n) {
            note += c;
            continue;
        }
        const QChar next = text.at(i + 1);
        // Both backslashes are used up together, so an escaped backslash followed by "n" stays
        // those two characters and does not become a line feed.
        if (next == u'\\') {
            note += u'\\';
        } else if (next == u'n') {
            note += u'\n';
        } else if (next == u'r') {
            note += u'\r';
        } else if (next == u't') {
            note += u'\t';
        } else if (next == u'u' && i + 5 < n) {
            // The digits stand at i + 2 to i + 5, which the condition above keeps inside the text.
            // For 00A0 the unit runs 0, 0, 10, 160.
            int unit = 0;
            bool hex = true;
            for (qsizetype k = i + 2; k < i + 6 && hex; ++k) {
                const int d = hexDigit(text.at(k));
                hex = d >= 0;
                unit = unit * 16 + d;
            }
            if (!hex) {
                // Only the backslash is put out here; the "u" and what follows pass through the
                // loop as ordinary text.
                note += c;
                continue;
            }
            // Each half of an escaped surrogate pair is added on its own; side by side they form
            // the character again.
            note += QChar(char16_t(unit));
            // Six characters are used up: five here and one by the loop.
            i += 5;
            continue;
        } else {
            note += c;
            continue;
        }
        // Reached only by the two-character escapes; the other branches continue before it.
        ++i;
    }
    return note;
}

QString stopwatchSectionName(int number)
{
    return QStringLiteral("Stopwatch") + QString::number(number);
}

QString cleanStopwatchName(const QString &name)
{
    // Cutting at the limit can leave a blank as the last character, hence the second trim.
    return name.simplified().left(kMaxStopwatchNameLength).trimmed();
}

StoredStopwatchSet readStoredStopwatchSet(const AppIni &ini, DateTime now)
{
    StoredStopwatchSet set;
    set.first = readStoredStopwatch(ini, now);
    if (!ini.hasSection(ListSection))
        return set;

    QList<int> numbers;
    int selected = 1;
    {
        // This scope must end before the stopwatch sections are opened below, so the numbers are
        // gathered first.
        const AppIni::SectionScope scope(ini, ListSection);
        set.firstName = cleanStopwatchName(ini.readString(QStringLiteral("Name"), QString()));
        selected = ini.readInteger(QStringLiteral("Selected"), 1);
        const int count = qBound(0, ini.readInteger(QStringLiteral("Count"), 0), kMaxStopwatches - 1);
        for (int i = 1; i <= count; ++i) {
            const int number = ini.readInteger(QStringLiteral("Stopwatch") + QString::number(i), 0);
            // A missing entry reads as 0 and fails the lower bound; number 1 is the first
            // stopwatch. A repeated number would give two stopwatches one section, and the later
            // would overwrite the earlier when written.
            if (number >= 2 && number <= kMaxStopwatchNumber && !numbers.contains(number))
                numbers.append(number);
        }
    }

    // Laps filled in for counts beyond the stored ones: no more for all together than for one.
    qsizetype fillBudget = maxStoredLaps(ini.valueCount());
    for (const int number : std::as_const(numbers)) {
        const QString section = stopwatchSectionName(number);
        if (!ini.hasSection(section))
            continue;
        const AppIni::SectionScope scope(ini, section);
        StoredExtraStopwatch extra;
        extra.number = number;
        extra.name = cleanStopwatchName(ini.readString(QStringLiteral("Name"), QString()));
        extra.state = readState(ini, now, fillBudget);
        // With a budget of 1000, a stopwatch of 300 laps leaves 700 for the rest. Stopping at 0
        // keeps the bound valid for readState.
        fillBudget = qMax<qsizetype>(0, fillBudget - extra.state.laps.size());
        set.extras.append(std::move(extra));
    }
    // Tested against the stopwatches actually read, as a listed number may have had no section.
    const bool known = selected == 1
                       || std::any_of(set.extras.cbegin(), set.extras.cend(),
                                      [selected](const StoredExtraStopwatch &e) { return e.number == selected; });
    set.selected = known ? selected : 1;
    return set;
}

bool writeStoredStopwatchSet(AppIni &ini, const StoredStopwatchSet &set, QString *error)
{
    AppIni::Batch batch(ini);
    writeStoredStopwatch(ini, set.first); // nested: written with the rest below
    // Sections are dropped before the further stopwatches are written, so a number that is in both
    // lists ends up with its new section.
    for (const int number : set.removed)
        ini.removeSection(stopwatchSectionName(number));
    if (set.extras.isEmpty() && set.firstName.isEmpty() && set.selected == 1) {
        // One stopwatch: the file is what it always was.
        ini.removeSection(ListSection);
    } else {
        int storedCount = 0;
        {
            const AppIni::SectionScope scope(ini, ListSection);
            storedCount = ini.readInteger(QStringLiteral("Count"), 0);
        }
        // With 5 stored and 3 left, Stopwatch4 and Stopwatch5 would remain. The whole section
        // goes, so this must come before the new values are written.
        if (storedCount > set.extras.size())
            ini.removeSection(ListSection); // no numbers past the count stay behind
        const AppIni::SectionScope scope(ini, ListSection);
        ini.writeInteger(QStringLiteral("Count"), int(set.extras.size()));
        ini.writeInteger(QStringLiteral("Selected"), set.selected);
        ini.writeString(QStringLiteral("Name"), set.firstName);
        for (qsizetype i = 0; i < set.extras.size(); ++i)
            ini.writeInteger(QStringLiteral("Stopwatch") + QString::number(i + 1), set.extras.at(i).number);
    }
    for (const StoredExtraStopwatch &extra : set.extras) {
        // Lasts for one pass of the loop, so the name and the state's keys, which are the same for
        // each stopwatch, land in this one's section.
        const AppIni::SectionScope scope(ini, stopwatchSectionName(extra.number));
        ini.writeString(QStringLiteral("Name"), extra.name);
        writeStoredStopwatch(ini, extra.state);
    }
    return batch.commit(error);
}
