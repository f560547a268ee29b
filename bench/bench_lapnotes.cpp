// The laps' notes in the stored state: save and restore of 10,000 and 100,000 laps with a note on
// every lap, beside the same laps without notes, and a save after one note was emptied (its key
// goes).

#include "bench/BenchTiming.h"
#include "settings/AppIniClass.h"
#include "stopwatch/StatePersistence.h"
#include "stopwatch/Stopwatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

// Medians in milliseconds.
struct Figures
{
    double save = 0;
    double restore = 0;
};

// Saves first, because the restores read the file those saves leave at path. main() later uses the
// file of the noted laps again.
Figures measure(const QString &path, const StoredStopwatch &state, int runs)
{
    Figures figures;
    std::vector<double> saves;
    {
        // One AppIni serves all the saves, and the block ends its life before the first restore.
        AppIni ini;
        ini.setIniFileName(path);
        for (int run = 0; run < runs; ++run) {
            // Each run changes one note, run 0 the first and run 1 the second, so that no save
            // repeats the state before it. The copy is made before the timer starts. Laps without
            // notes skip the change, which also avoids a remainder by zero.
            StoredStopwatch changed = state;
            if (!changed.notes.isEmpty())
                changed.notes[run % changed.notes.size()] = QStringLiteral("changed %1").arg(run);
            QElapsedTimer timer;
            timer.start();
            writeStoredStopwatch(ini, changed);
            saves.push_back(elapsedMs(timer));
        }
    }
    std::vector<double> loads;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        // A new AppIni for each restore, made inside the timed part, so that no run profits from
        // what an earlier one had read.
        AppIni fresh;
        fresh.setIniFileName(path);
        const StoredStopwatch back = readStoredStopwatch(fresh, 46014.0);
        loads.push_back(elapsedMs(timer));
        // A mismatch is only reported on stderr; the figures are still returned.
        if (back.laps.size() != state.laps.size() || back.notes.size() > back.laps.size())
            std::fprintf(stderr, "restore gave %lld laps\n", static_cast<long long>(back.laps.size()));
    }
    figures.save = median(saves);
    figures.restore = median(loads);
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    for (const int laps : {10000, 100000}) {
        Stopwatch stopwatch;
        stopwatch.start(46013.25);
        // Times are in days, so laps 1.37 s apart are divided by the 86,400 seconds of a day.
        for (int i = 1; i <= laps; ++i)
            stopwatch.lap(46013.25 + i * 1.37 / 86400.0);
        StoredStopwatch plain = snapshotOf(stopwatch);
        StoredStopwatch noted = plain;
        for (int i = 0; i < laps; ++i)
            noted.notes.append(QStringLiteral("lap %1: water, \"2 cups\"\nthen on").arg(i + 1));
        // Fewer runs for the large state, but both counts are odd, so the median is the middle
        // run.
        const int runs = laps > 10000 ? 5 : 15;
        const Figures without = measure(dir.filePath(QStringLiteral("plain%1.ini").arg(laps)), plain, runs);
        const Figures with = measure(dir.filePath(QStringLiteral("noted%1.ini").arg(laps)), noted, runs);
        std::printf("%d laps, a note on each: save %.2f ms (without notes %.2f), restore %.2f ms (without %.2f)\n",
                    laps, with.save, without.save, with.restore, without.restore);
        // One note emptied in a state of notes: its key is found and dropped.
        StoredStopwatch emptied = noted;
        // The text is cleared, not removed from the list, so later notes keep their laps.
        // measure() changed only the first few notes, so the one at laps / 2 still has its text in
        // the file.
        emptied.notes[laps / 2].clear();
        AppIni ini;
        // Opens the file that measure() wrote for the noted laps. This save is timed once, with no
        // median, and the time includes what the new AppIni does on its first use.
        ini.setIniFileName(dir.filePath(QStringLiteral("noted%1.ini").arg(laps)));
        QElapsedTimer timer;
        timer.start();
        writeStoredStopwatch(ini, emptied);
        std::printf("%d laps, a note on each: a save that drops one note %.2f ms\n", laps, elapsedMs(timer));
    }
    return 0;
}
