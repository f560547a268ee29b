// Times the results text at 100,000 laps: building the lines, saving them to a file, reading the
// file back and parsing it. Prints the median of several runs in milliseconds.

#include "bench/BenchTiming.h"
#include "export/ResultsText.h"
#include "stopwatch/TimeText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int LapCount = 100000;
// An odd number, so the median is the time of one middle run and not a mean of two.
constexpr int Runs = 9;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    setTimeSeparator(u':');

    // Laps 0.81 s apart: the last one at 22:30:00, all within one day.
    QList<DateTime> laps;
    laps.reserve(LapCount);
    // Counts from 1, so the first lap is 0.81 s and not zero; the last is 100,000 * 810 ms =
    // 81,000,000 ms, or 0.9375 of a day.
    for (int i = 1; i <= LapCount; ++i)
        laps.append(double(i) * 810.0 / MSecsPerDay);

    // Removes the folder and the results file in it when main returns, on the error paths too.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString path = dir.filePath(u"results.txt"_s);

    std::vector<double> build, write, read, parse;
    qsizetype loadedLaps = 0;
    qint64 fileSize = 0;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        // The total matches the laps: the last one at 22:30:00 plus the 1.23 s after it.
        const QStringList lines = buildResultsText(laps, u"Lap "_s, u"00:00:01.23"_s, u"22:30:01.23"_s);
        build.push_back(elapsedMs(timer));

        QString error;
        // Starting the timer again sets it back to zero, so each figure covers its own step alone.
        timer.start();
        if (!saveResultsFile(path, lines, TextEncoding::Utf8, &error)) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(error));
            return 1;
        }
        write.push_back(elapsedMs(timer));
        // Read after the write time is stored, so looking up the size is not counted.
        fileSize = QFileInfo(path).size();

        QStringList loaded;
        TextEncoding encoding = TextEncoding::Ansi;
        timer.start();
        if (!loadResultsFile(path, &loaded, &encoding, &error)) {
            std::fprintf(stderr, "load failed: %s\n", qPrintable(error));
            return 1;
        }
        read.push_back(elapsedMs(timer));

        timer.start();
        const LoadedResults results = parseLoadedResults(loaded);
        parse.push_back(elapsedMs(timer));
        loadedLaps = results.laps.size();
    }

    // Added run by run before taking the median, because a median of sums can differ from the sum
    // of medians: builds of 1, 2, 9 and writes of 9, 2, 1 give 10, not 4.
    std::vector<double> save(Runs), load(Runs);
    for (int i = 0; i < Runs; ++i) {
        save[size_t(i)] = build[size_t(i)] + write[size_t(i)];
        load[size_t(i)] = read[size_t(i)] + parse[size_t(i)];
    }
    std::printf("results text, %d laps, %lld bytes (UTF-8), median of %d runs:\n", LapCount,
                static_cast<long long>(fileSize), Runs);
    std::printf("  build lines    %8.2f ms\n", median(build));
    std::printf("  write file     %8.2f ms\n", median(write));
    std::printf("  save (both)    %8.2f ms   goal < 100 ms\n", median(save));
    std::printf("  read file      %8.2f ms\n", median(read));
    std::printf("  parse lines    %8.2f ms\n", median(parse));
    std::printf("  load (both)    %8.2f ms   goal < 300 ms\n", median(load));
    // Checks the count from the last run. A mismatch fails the program after the figures are
    // printed; a missed goal does not change the exit code.
    if (loadedLaps != LapCount) {
        std::fprintf(stderr, "loaded %lld laps, expected %d\n", static_cast<long long>(loadedLaps), LapCount);
        return 1;
    }
    return 0;
}
