#include "stopwatch/StatePersistence.h"

#include "settings/AppIniClass.h"
#include "stopwatch/Stopwatch.h"

namespace {

QString lapKey(qsizetype index)
{
    return QStringLiteral("Lap") + QString::number(index);
}

} // namespace

qsizetype MaxStoredLaps(qsizetype valueLines)
{
    return qMax<qsizetype>(1'000'000, valueLines);
}

StoredStopwatch ReadStoredStopwatch(const TAppIni &ini, TDateTime now)
{
    StoredStopwatch state;
    state.startTime = ini.ReadDateTime(QStringLiteral("StartTime"), now);
    state.startTimeLap = ini.ReadDateTime(QStringLiteral("StartTimeLap"), now);
    state.stopTime = ini.ReadDateTime(QStringLiteral("StopTime"), now);
    state.isClear = ini.ReadBool(QStringLiteral("IsClear"), true);
    state.isStopped = ini.ReadBool(QStringLiteral("IsStopped"), true);
    const qsizetype count = qMin<qsizetype>(ini.ReadInteger(QStringLiteral("LapsCount"), 0),
                                            MaxStoredLaps(ini.valueCount()));
    if (count > 0) {
        state.laps.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            state.laps.append(ini.ReadDateTime(lapKey(i), now));
    }
    return state;
}

StoredStopwatch SnapshotOf(const TStopwatch &stopwatch)
{
    StoredStopwatch state;
    state.startTime = stopwatch.StartTime;
    state.startTimeLap = stopwatch.StartTimeLap;
    state.stopTime = stopwatch.StopTime;
    state.isClear = stopwatch.IsClear;
    state.isStopped = !stopwatch.isRunning();
    state.laps = stopwatch.Laps; // shared until the stopwatch changes its list
    return state;
}

bool WriteStoredStopwatch(TAppIni &ini, const StoredStopwatch &state, QString *error)
{
    ini.BeginBatch();
    ini.WriteDateTime(QStringLiteral("StartTime"), state.startTime);
    ini.WriteDateTime(QStringLiteral("StartTimeLap"), state.startTimeLap);
    ini.WriteDateTime(QStringLiteral("StopTime"), state.stopTime);
    ini.WriteBool(QStringLiteral("IsClear"), state.isClear);
    ini.WriteBool(QStringLiteral("IsStopped"), state.isStopped);
    ini.WriteInteger(QStringLiteral("LapsCount"), int(state.laps.size()));
    for (qsizetype i = 0; i < state.laps.size(); ++i)
        ini.WriteDateTime(lapKey(i), state.laps.at(i));
    return ini.CommitBatch(error);
}

bool WriteStoredStopwatch(TAppIni &ini, const TStopwatch &stopwatch)
{
    return WriteStoredStopwatch(ini, SnapshotOf(stopwatch));
}
