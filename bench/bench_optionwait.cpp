// How long an option write on the user-interface thread takes while the writer thread saves a
// 100,000-lap state into the same store, over and over: the longest and the median write, and,
// for comparison, the median of the same write with no save under way. An option write rewrites
// the file itself (the whole lap list), so the median without saves is its own cost; what the
// longest adds on top of it is the wait for the save.

#include "bench/BenchTiming.h"
#include "settings/AppIniClass.h"
#include "stopwatch/StatePersistence.h"

#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

StoredStopwatch state(int laps)
{
    StoredStopwatch result;
    result.startTime = 46013.25;
    result.startTimeLap = 46013.25;
    result.isClear = false;
    result.isStopped = true;
    for (int i = 1; i <= laps; ++i)
        result.laps.append(i * 1370.0 / MSecsPerDay);
    result.stopTime = 46013.25 + laps * 1370.0 / MSecsPerDay;
    return result;
}

std::vector<double> optionWrites(AppIni &store, int count)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer timer;
        timer.start();
        store.writeBool(QStringLiteral("MetronomeOn"), i % 2 == 0);
        times.push_back(elapsedMs(timer));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return times;
}

} // namespace

int main()
{
    constexpr int Laps = 100000;
    QTemporaryDir dir;
    AppIni store;
    store.setIniFileName(dir.filePath(QStringLiteral("Data.ini")));
    StoredStopwatch saved = state(Laps);
    writeStoredStopwatch(store, saved);

    const std::vector<double> alone = optionWrites(store, 40);

    std::atomic<bool> done{false};
    std::atomic<int> saves{0};
    std::thread saver([&] {
        StoredStopwatch s = saved;
        while (!done.load()) {
            s.stopTime += 1.0 / MSecsPerDay; // a new value each time, so each save rewrites the file
            s.laps.last() += 1.0 / MSecsPerDay;
            writeStoredStopwatch(store, s);
            saves.fetch_add(1);
        }
    });
    const std::vector<double> during = optionWrites(store, 200);
    done.store(true);
    saver.join();

    std::printf("option write, no save under way: median %.2f ms\n", median(alone));
    std::printf("option write during %d saves of %d laps: median %.2f ms, longest %.2f ms\n", saves.load(), Laps,
                median(during), *std::max_element(during.begin(), during.end()));
    return 0;
}
