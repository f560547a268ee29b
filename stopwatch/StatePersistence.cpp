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

TStoredStopwatch ReadStoredStopwatch(const TAppIni &ini, TDateTime now)
{
    TStoredStopwatch state;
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

bool WriteStoredStopwatch(TAppIni &ini, const TStopwatch &stopwatch)
{
    ini.BeginBatch();
    ini.WriteDateTime(QStringLiteral("StartTime"), stopwatch.StartTime);
    ini.WriteDateTime(QStringLiteral("StartTimeLap"), stopwatch.StartTimeLap);
    ini.WriteDateTime(QStringLiteral("StopTime"), stopwatch.StopTime);
    ini.WriteBool(QStringLiteral("IsClear"), stopwatch.IsClear);
    ini.WriteBool(QStringLiteral("IsStopped"), !stopwatch.isRunning());
    ini.WriteInteger(QStringLiteral("LapsCount"), int(stopwatch.Laps.size()));
    for (qsizetype i = 0; i < stopwatch.Laps.size(); ++i)
        ini.WriteDateTime(lapKey(i), stopwatch.Laps.at(i));
    return ini.CommitBatch();
}
