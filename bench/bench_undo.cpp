// Undo at the limit of laps: a stopped stopwatch with 400,000 laps. The time of a lap deletion
// kept as a step, of its undo and its redo, and of a Reset and its undo (medians, without a view);
// and the private memory the history holds after twenty deletions.

#include "bench/BenchTiming.h"
#include "common/LapLimit.h"
#include "stopwatch/StatePersistence.h"
#include "stopwatch/StopwatchSession.h"
#include "ui/widgets/StopwatchActions.h"
#include "ui/widgets/StopwatchHistory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QUndoStack>

#include <cstdio>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Private_Clean + Private_Dirty of this process, in kB; 0 where /proc does not tell.
long privateKilobytes()
{
#ifdef __GLIBC__
    // Hands free heap pages back to the system first, so memory already released by the program
    // weighs less in the reading.
    malloc_trim(0);
#endif
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    long total = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("Private_Clean:") || line.startsWith("Private_Dirty:"))
            total += line.simplified().split(' ').value(1).toLong();
    }
    return total;
}

// Runs the callable once, at once, and returns only its time in milliseconds; the lambdas below
// can therefore capture by reference.
template <typename F>
double timed(F &&f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return elapsedMs(timer);
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication is made, which picks its platform plugin then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qsizetype laps = kMaxLaps;
    const int runs = 15;

    StoredStopwatch stored;
    stored.isClear = false;
    stored.isStopped = true;
    stored.startTime = 46013.25;
    // Laps are stored as time since the start, in days, not as clock times; startTimeLap below
    // adds startTime to the last one to get a clock time, and the stop follows one second later.
    for (qsizetype i = 1; i <= laps; ++i)
        stored.laps.append(i * 1.37 / 86400.0);
    stored.startTimeLap = stored.startTime + stored.laps.last();
    stored.stopTime = stored.startTimeLap + 1.0 / 86400.0;

    StopwatchSession session;
    StopwatchActions actions(&session, nullptr);
    StopwatchHistory *history = actions.history();
    session.restoreFrom(stored, stored.stopTime);

    std::vector<double> deletes, undos, redos, resets, resetUndos;
    for (int run = 0; run < runs; ++run) {
        deletes.push_back(timed([&] { history->deleteLap(laps / 2); }));
        undos.push_back(timed([&] { history->undo(); }));
        redos.push_back(timed([&] { history->redo(); }));
        // Untimed: puts the deleted lap back after the redo, so the reset works on the full list.
        history->undo();
        resets.push_back(timed([&] { history->reset(); }));
        resetUndos.push_back(timed([&] { history->undo(); }));
        // The undo of the reset has restored the laps; dropping the steps lets the next run begin
        // with the same list and an empty history. Stopping both timers leaves no save pending
        // from this run.
        history->stack()->clear();
        session.saveTimer()->stop();
        session.saveDeadlineTimer()->stop();
    }
    std::printf("laps %lld\n", static_cast<long long>(laps));
    std::printf("delete a lap as a step: %.2f ms\n", median(deletes));
    std::printf("undo of the deletion: %.2f ms\n", median(undos));
    std::printf("redo of the deletion: %.2f ms\n", median(redos));
    std::printf("reset as a step: %.2f ms\n", median(resets));
    std::printf("undo of the reset: %.2f ms\n", median(resetUndos));

    // The last run left the stack empty, so this reading holds the laps but no undo steps.
    const long before = privateKilobytes();
    // Each pass removes the lap that is first at that moment, so the list shrinks by one per step.
    for (int i = 0; i < StopwatchHistory::Limit; ++i)
        history->deleteLap(0);
    const long full = privateKilobytes();
    // The lap figure is the size of one full list, a measure for the history's growth: with an
    // 8-byte DateTime, 400,000 laps take 3,200,000 / 1,048,576 = 3.1 MB.
    std::printf("private memory after %d deletions: %.1f MB, %d steps kept (the laps take %.1f MB)\n",
                StopwatchHistory::Limit, (full - before) / 1024.0, history->stack()->count(),
                double(laps) * sizeof(DateTime) / 1048576.0);
    return 0;
}
