// The longest stall of the user-interface thread that a state save causes, at 10,000 and
// 100,000 laps: the saves are handed to the writer thread, so the event loop keeps turning.
// For comparison, the time the same save takes when written on the calling thread.
// Then a steady stream of laps on top of 100,000 (one every 18 ms, faster than the save timer's
// second ever runs out), saved by the 2-second deadline: the longest stall of the event loop
// while it runs, the longest Lap command, and how many saves reached the file.

#include "bench/BenchTiming.h"
#include "settings/AppIniClass.h"
#include "stopwatch/StatePersistence.h"
#include "stopwatch/StopwatchSession.h"
#include "tests/ManualClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

struct Figures
{
    double longestGapMs = 0;  // between two turns of the event loop while saves ran
    double longestCallMs = 0; // of saveState() itself
    double syncSaveMs = 0;    // median of the same save written on this thread
    int saves = 0;
};

Figures measure(int laps)
{
    QTemporaryDir dir;
    AppIni store;
    store.setIniFileName(dir.filePath(QStringLiteral("Data.ini")));
    ManualClock clock(46013.25);
    Clock::setInstance(&clock);
    Figures figures;
    {
        StopwatchSession session;
        session.setStore(&store);
        session.setOwnsState(true);
        session.start();
        for (int i = 0; i < laps; ++i) {
            clock.advanceMSecs(1370);
            session.lap();
        }
        session.stop();
        session.waitForSaves();

        // The loop turns every millisecond; each turn notes the gap since the last one.
        QElapsedTimer sinceTurn;
        sinceTurn.start();
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            figures.longestGapMs = std::max(figures.longestGapMs, elapsedMs(sinceTurn));
            sinceTurn.restart();
        });
        const int saves = 12;
        QTimer saver;
        saver.setInterval(150);
        QEventLoop loop;
        QObject::connect(&saver, &QTimer::timeout, [&] {
            clock.advanceMSecs(1000);
            QElapsedTimer call;
            call.start();
            session.saveState(true);
            figures.longestCallMs = std::max(figures.longestCallMs, elapsedMs(call));
            if (++figures.saves == saves)
                QTimer::singleShot(400, &loop, &QEventLoop::quit);
        });
        ticker.start();
        sinceTurn.restart();
        saver.start();
        loop.exec();
        saver.stop();
        ticker.stop();
        session.waitForSaves();

        std::vector<double> sync;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer timer;
            timer.start();
            writeStoredStopwatch(store, session.stopwatch());
            sync.push_back(elapsedMs(timer));
        }
        figures.syncSaveMs = median(sync);
    }
    Clock::setInstance(nullptr);
    return figures;
}

struct StreamFigures
{
    double longestGapMs = 0; // between two turns of the event loop while the laps came
    double longestLapMs = 0; // of one lap() call, the snapshot handed to the writer included
    int laps = 0;
    int saves = 0;
    double seconds = 0;
};

StreamFigures measureStream(int laps, int gapMs, int seconds)
{
    QTemporaryDir dir;
    AppIni store;
    store.setIniFileName(dir.filePath(QStringLiteral("Data.ini")));
    ManualClock clock(46013.25);
    Clock::setInstance(&clock);
    StreamFigures figures;
    {
        StopwatchSession session;
        session.setStore(&store);
        session.setOwnsState(true);
        session.start();
        for (int i = 0; i < laps; ++i) {
            clock.advanceMSecs(1370);
            session.lap();
        }
        session.saveState(false);
        session.waitForSaves();
        const int writesBefore = store.fileWriteCount();

        QElapsedTimer sinceTurn;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            figures.longestGapMs = std::max(figures.longestGapMs, elapsedMs(sinceTurn));
            sinceTurn.restart();
        });
        QTimer lapper;
        lapper.setTimerType(Qt::PreciseTimer);
        lapper.setInterval(gapMs);
        QObject::connect(&lapper, &QTimer::timeout, [&] {
            clock.advanceMSecs(gapMs);
            QElapsedTimer call;
            call.start();
            session.lap();
            figures.longestLapMs = std::max(figures.longestLapMs, elapsedMs(call));
            ++figures.laps;
        });
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        QElapsedTimer total;
        total.start();
        sinceTurn.start();
        ticker.start();
        lapper.start();
        loop.exec();
        lapper.stop();
        ticker.stop();
        figures.seconds = elapsedMs(total) / 1000.0;
        session.waitForSaves();
        figures.saves = store.fileWriteCount() - writesBefore;
    }
    Clock::setInstance(nullptr);
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("%-8s %22s %22s %24s\n", "laps", "longest UI stall (ms)", "saveState call (ms)",
                "save on UI thread (ms)");
    for (const int laps : {10000, 100000}) {
        const Figures f = measure(laps);
        std::printf("%-8d %22.2f %22.3f %24.1f\n", laps, f.longestGapMs, f.longestCallMs, f.syncSaveMs);
    }
    const int gapMs = 18;
    const int seconds = 10;
    const StreamFigures f = measureStream(100000, gapMs, seconds);
    std::printf("stream of laps %d ms apart for %.1f s on 100,000 laps: %d laps, %d saves (deadline 2 s), "
                "longest UI stall %.2f ms (goal <= 50), longest Lap %.3f ms\n",
                gapMs, f.seconds, f.laps, f.saves, f.longestGapMs, f.longestLapMs);
    return 0;
}
