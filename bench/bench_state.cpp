// Stopwatch state save and restore with 10,000 laps: time per operation and file writes per save.

#include "bench/BenchTiming.h"
#include "settings/AppIniClass.h"
#include "stopwatch/StatePersistence.h"
#include "stopwatch/Stopwatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Data.ini"));
    const int laps = 10000;
    const int runs = 15;

    Stopwatch stopwatch;
    stopwatch.start(46013.25);
    for (int i = 1; i <= laps; ++i)
        stopwatch.lap(46013.25 + i * 1.37 / 86400.0);

    AppIni ini;
    ini.setIniFileName(path);
    std::vector<double> saves;
    int writesBefore = ini.fileWriteCount();
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        writeStoredStopwatch(ini, stopwatch);
        saves.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double writesPerSave = double(ini.fileWriteCount() - writesBefore) / runs;

    std::vector<double> loads;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        AppIni fresh;
        fresh.setIniFileName(path);
        const StoredStopwatch state = readStoredStopwatch(fresh, 46014.0);
        loads.push_back(timer.nsecsElapsed() / 1e6);
        if (state.laps.size() != laps) {
            std::fprintf(stderr, "restore gave %lld laps\n", static_cast<long long>(state.laps.size()));
            return 1;
        }
    }
    std::printf("state save, %d laps:    median %.2f ms (goal < 20 ms), %.0f file write(s) per save\n", laps,
                median(saves), writesPerSave);
    std::printf("state restore, %d laps: median %.2f ms (goal < 20 ms), file open, read and parse included\n",
                laps, median(loads));
    return 0;
}
