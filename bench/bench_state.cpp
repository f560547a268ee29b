// Stopwatch state save and restore with 10,000 laps: time per operation and file writes per save;
// and the private memory a restored list of 100,000 laps takes, store and lap list together.

#include "bench/BenchTiming.h"
#include "settings/AppIniClass.h"
#include "stopwatch/StatePersistence.h"
#include "stopwatch/Stopwatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Private_Clean + Private_Dirty of this process, in kB; 0 where /proc does not tell.
long privateKilobytes()
{
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    long total = 0;
    // A line such as "Private_Dirty:    1234 kB" is squeezed to single spaces and split, so
    // value(1) is "1234". A missing or unreadable number adds 0 rather than stopping the count.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("Private_Clean:") || line.startsWith("Private_Dirty:"))
            total += line.simplified().split(' ').value(1).toLong();
    }
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Data.ini"));
    const int laps = 10000;
    const int runs = 15;

    Stopwatch stopwatch;
    stopwatch.start(46013.25);
    // Times are in days, so dividing by 86400 turns seconds into days. Laps come 1.37 s apart: lap
    // 10,000 falls 13,700 s after the start, near 46013.409, which is before the 46014.0 given to
    // the restore below.
    for (int i = 1; i <= laps; ++i)
        stopwatch.lap(46013.25 + i * 1.37 / 86400.0);

    AppIni ini;
    ini.setIniFileName(path);
    std::vector<double> saves;
    // Read after the file name is set, so the difference covers the save loop alone.
    int writesBefore = ini.fileWriteCount();
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        writeStoredStopwatch(ini, stopwatch);
        saves.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double writesPerSave = double(ini.fileWriteCount() - writesBefore) / runs;

    std::vector<double> loads;
    // Needs the file left by the last save above. A new store is made inside the timed stretch of
    // each run, so no run can profit from what an earlier store had already read.
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        AppIni fresh;
        fresh.setIniFileName(path);
        const StoredStopwatch state = readStoredStopwatch(fresh, 46014.0);
        loads.push_back(timer.nsecsElapsed() / 1e6);
        // A restore with the wrong number of laps ends the program before any figure is printed,
        // as its time would mean nothing.
        if (state.laps.size() != laps) {
            std::fprintf(stderr, "restore gave %lld laps\n", static_cast<long long>(state.laps.size()));
            return 1;
        }
    }
    // Memory: a file of 100,000 laps restored, held by the store and the lap list at once.
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024); // as the program does
#endif
    const int manyLaps = 100000;
    const QString manyPath = dir.filePath(QStringLiteral("Many.ini"));
    {
        // The block destroys the writing stopwatch and its store before the first memory reading,
        // so neither is still held while the restored laps are measured.
        Stopwatch many;
        many.start(46013.25);
        for (int i = 1; i <= manyLaps; ++i)
            many.lap(46013.25 + i * 1.37 / 86400.0);
        AppIni writer;
        writer.setIniFileName(manyPath);
        writeStoredStopwatch(writer, many);
    }
    const long before = privateKilobytes();
    // Store and restored state both live to the end of main, so the second reading counts them
    // together.
    auto restoredStore = std::make_unique<AppIni>();
    restoredStore->setIniFileName(manyPath);
    const StoredStopwatch restored = readStoredStopwatch(*restoredStore, 46014.0);
    const long after = privateKilobytes();
    if (restored.laps.size() != manyLaps) {
        std::fprintf(stderr, "restore gave %lld laps\n", static_cast<long long>(restored.laps.size()));
        return 1;
    }

    std::printf("state save, %d laps:    median %.2f ms (goal < 20 ms), %.0f file write(s) per save\n", laps,
                median(saves), writesPerSave);
    std::printf("state restore, %d laps: median %.2f ms (goal < 20 ms), file open, read and parse included\n",
                laps, median(loads));
    // A first reading of 0 means the memory figures could not be read, and the line is left out.
    if (before > 0) {
        // Growth is in kB: 6,250 kB more would give 6,250 * 1024 / 100,000 = 64.0 bytes per lap.
        std::printf("restored laps, %d: %.1f bytes of private memory per lap, store and list (goal <= 64)\n",
                    manyLaps, (after - before) * 1024.0 / manyLaps);
    }
    return 0;
}
