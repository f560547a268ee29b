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

#include <algorithm>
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

// The file holds a clock value in 15 significant digits: one given with more digits comes back
// as its 15-digit rounding, within half a unit of the 15th digit.
bool sameIn15Digits(DateTime a, DateTime b)
{
    return same(a, b) || std::fabs(a - b) <= 1e-14 * std::max(std::fabs(a), std::fabs(b));
}

template <typename Same>
bool same(const StoredStopwatch &a, const StoredStopwatch &b, Same sameValue)
{
    if (!sameValue(a.startTime, b.startTime) || !sameValue(a.startTimeLap, b.startTimeLap)
        || !sameValue(a.stopTime, b.stopTime) || a.isClear != b.isClear || a.isStopped != b.isStopped
        || a.laps.size() != b.laps.size())
        return false;
    for (qsizetype i = 0; i < a.laps.size(); ++i) {
        if (!sameValue(a.laps.at(i), b.laps.at(i)))
            return false;
    }
    return true;
}

bool same(const StoredStopwatch &a, const StoredStopwatch &b)
{
    return same(a, b, [](DateTime x, DateTime y) { return same(x, y); });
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
    StoredStopwatch back;
    {
        AppIni again;
        again.setDecimalSeparator(u',');
        check(again.setIniFileName(path));
        back = readStoredStopwatch(again, now - 1);
        check(same(back, state, sameIn15Digits));
        check(writeStoredStopwatch(again, back));
    }
    // And what it wrote from its own values it reads back exactly.
    AppIni third;
    third.setDecimalSeparator(u'.');
    check(third.setIniFileName(path));
    check(same(readStoredStopwatch(third, now - 2), back));
    return 0;
}
