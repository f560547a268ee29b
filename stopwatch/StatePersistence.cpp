#include "stopwatch/StatePersistence.h"

#include "settings/AppIniClass.h"
#include "common/LapLimit.h"
#include "stopwatch/Stopwatch.h"

namespace {

const QString LapPrefix = QStringLiteral("Lap");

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
    StoredStopwatch state;
    state.startTime = ini.readDateTime(QStringLiteral("StartTime"), now);
    state.startTimeLap = ini.readDateTime(QStringLiteral("StartTimeLap"), now);
    state.stopTime = ini.readDateTime(QStringLiteral("StopTime"), now);
    state.isClear = ini.readBool(QStringLiteral("IsClear"), true);
    state.isStopped = ini.readBool(QStringLiteral("IsStopped"), true);
    const qsizetype count = qMin<qsizetype>(ini.readInteger(QStringLiteral("LapsCount"), 0),
                                            maxStoredLaps(ini.valueCount()));
    state.laps = ini.readDateTimes(LapPrefix, count, now);
    return state;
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
