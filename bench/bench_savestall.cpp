// The longest stall of the user-interface thread that a state save causes, at 10,000 and
// 100,000 laps: the saves are handed to the writer thread, so the event loop keeps turning.
// For comparison, the time the same save takes when written on the calling thread.

#include "bench/BenchTiming.h"
#include "settings/AppIniClass.h"
#include "stopwatch/StatePersistence.h"
#include "stopwatch/StopwatchSession.h"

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
    return 0;
}
