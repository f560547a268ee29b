#include "stopwatch/StatePersistence.h"

#include "settings/AppIniClass.h"
#include "common/LapLimit.h"
#include "stopwatch/Stopwatch.h"

#include <algorithm>

namespace {

const QString LapPrefix = QStringLiteral("Lap");
const QString ListSection = QStringLiteral("Stopwatches");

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
    return state;
}

} // namespace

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
    return batch.commit(error);
}

bool writeStoredStopwatch(AppIni &ini, const Stopwatch &stopwatch)
{
    return writeStoredStopwatch(ini, snapshotOf(stopwatch));
}

QString stopwatchSectionName(int number)
{
    return QStringLiteral("Stopwatch") + QString::number(number);
}

QString cleanStopwatchName(const QString &name)
{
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
        const AppIni::SectionScope scope(ini, ListSection);
        set.firstName = cleanStopwatchName(ini.readString(QStringLiteral("Name"), QString()));
        selected = ini.readInteger(QStringLiteral("Selected"), 1);
        const int count = qBound(0, ini.readInteger(QStringLiteral("Count"), 0), kMaxStopwatches - 1);
        for (int i = 1; i <= count; ++i) {
            const int number = ini.readInteger(QStringLiteral("Stopwatch") + QString::number(i), 0);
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
        fillBudget = qMax<qsizetype>(0, fillBudget - extra.state.laps.size());
        set.extras.append(std::move(extra));
    }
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
        const AppIni::SectionScope scope(ini, stopwatchSectionName(extra.number));
        ini.writeString(QStringLiteral("Name"), extra.name);
        writeStoredStopwatch(ini, extra.state);
    }
    return batch.commit(error);
}
