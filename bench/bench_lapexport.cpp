// Times the lap exports at 100,000 laps: the CSV and the JSON file built and saved (atomically, as
// Save writes), and the JSON file read back. Prints the median of several runs in milliseconds.

#include "bench/BenchTiming.h"
#include "export/LapExport.h"
#include "export/LapImport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int LapCount = 100000;
// An odd number, so that the median is a measured run: index 9 / 2 = 4 of the sorted times.
constexpr int Runs = 9;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    // Laps 0.81 s apart (and a few milliseconds more or less), every tenth with a note.
    LapSheet sheet;
    sheet.state = LapSheet::State::Stopped;
    sheet.started = QDateTime::currentDateTime();
    for (qint64 i = 1; i <= LapCount; ++i) {
        // Splits stay ascending although the remainder wraps: lap 6 is at 4866, lap 7 at 5670, lap
        // 8 at 6481, so the gaps are 804 or 811 ms.
        sheet.splitMSecs.append(i * 810 + i % 7);
        // Laps without a note get an empty string, which keeps the notes at the same index as
        // their splits. The comma and quotes in the others make the exports do their quoting and
        // escaping.
        sheet.notes.append(i % 10 == 0 ? u"lap %1, \"fast\""_s.arg(i) : QString());
    }
    // The total lies after the last split: 81,000,005 + 1,234 = 81,001,239 ms.
    sheet.totalMSecs = sheet.splitMSecs.constLast() + 1234;

    // The folder and the exported files are removed when dir goes out of scope.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString csvPath = dir.filePath(u"laps.csv"_s);
    const QString jsonPath = dir.filePath(u"laps.json"_s);

    std::vector<double> csvBuild, csvSave, jsonBuild, jsonSave, jsonLoad;
    qint64 csvSize = 0, jsonSize = 0;
    for (int run = 0; run < Runs; ++run) {
        QString error;
        QElapsedTimer timer;
        timer.start();
        const QByteArray csv = lapSheetCsv(sheet, TimeFormat::Hundredths);
        csvBuild.push_back(elapsedMs(timer));
        if (!saveLapExport(csvPath, csv, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        // The timer was not restarted after the build, so this figure holds build and save
        // together; the JSON figures are taken the same way.
        csvSave.push_back(elapsedMs(timer));

        timer.start();
        const QByteArray json = lapSheetJson(sheet, TimeFormat::Hundredths);
        jsonBuild.push_back(elapsedMs(timer));
        if (!saveLapExport(jsonPath, json, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        jsonSave.push_back(elapsedMs(timer));

        timer.start();
        LoadedLapFile loaded;
        // Reads the file saved just above, so the order of the steps matters. A wrong lap count
        // fails the benchmark as well, since the time of a partial load would mean nothing.
        if (!loadLapJsonFile(jsonPath, &loaded, &error) || loaded.results.laps.size() != LapCount) {
            std::fprintf(stderr, "load failed: %s\n", qPrintable(error));
            return 1;
        }
        jsonLoad.push_back(elapsedMs(timer));
        // File sizes are read after the last timing of the run, so they cost the figures nothing.
        csvSize = QFileInfo(csvPath).size();
        jsonSize = QFileInfo(jsonPath).size();
    }
    std::printf("lap exports, %d laps (CSV %lld bytes, JSON %lld bytes), median of %d runs:\n", LapCount,
                static_cast<long long>(csvSize), static_cast<long long>(jsonSize), Runs);
    std::printf("  CSV build           %8.2f ms\n", median(csvBuild));
    std::printf("  CSV build and save  %8.2f ms   goal < 150 ms\n", median(csvSave));
    std::printf("  JSON build          %8.2f ms\n", median(jsonBuild));
    std::printf("  JSON build and save %8.2f ms\n", median(jsonSave));
    std::printf("  JSON read and parse %8.2f ms\n", median(jsonLoad));
    return 0;
}
