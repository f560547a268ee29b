// Arbitrary bytes as the "Data.ini" beside the program: the store reads the file as the program
// does at start-up, the stored stopwatch comes out of it without a fault and within its bounds,
// and once written back it reads back the same.

#include "settings/AppIniClass.h"
#include "stopwatch/StatePersistence.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool same(DateTime a, DateTime b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool same(const StoredStopwatch &a, const StoredStopwatch &b)
{
    if (!same(a.startTime, b.startTime) || !same(a.startTimeLap, b.startTimeLap) || !same(a.stopTime, b.stopTime)
        || a.isClear != b.isClear || a.isStopped != b.isStopped || a.laps.size() != b.laps.size())
        return false;
    for (qsizetype i = 0; i < a.laps.size(); ++i) {
        if (!same(a.laps.at(i), b.laps.at(i)))
            return false;
    }
    return true;
}

std::unique_ptr<QTemporaryDir> folder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Files in memory where there is a place for them: a run writes thousands of them a second.
    const QString shared = QStringLiteral("/dev/shm");
    folder = QFileInfo(shared).isDir() && QFileInfo(shared).isWritable()
                 ? std::make_unique<QTemporaryDir>(shared + QStringLiteral("/lapsmith-fuzz-XXXXXX"))
                 : std::make_unique<QTemporaryDir>();
    check(folder->isValid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = QDir(folder->path()).filePath(QStringLiteral("Data.ini"));
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }
    const DateTime now = 46379.5;
    StoredStopwatch state;
    {
        AppIni ini;
        ini.setDecimalSeparator(u'.');
        check(ini.setIniFileName(path));
        state = readStoredStopwatch(ini, now);
        check(state.laps.size() <= maxStoredLaps(ini.valueCount()));
        check(writeStoredStopwatch(ini, state));
    }
    // What the store wrote is a file it reads back.
    check(QFileInfo(path).size() <= AppIni::kMaxFileBytes);
    AppIni again;
    again.setDecimalSeparator(u',');
    check(again.setIniFileName(path));
    check(same(readStoredStopwatch(again, now - 1), state));
    return 0;
}
