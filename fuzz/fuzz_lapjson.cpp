// Arbitrary bytes through the lap file reader: no crash; what it accepts is consistent (laps in
// order, none past the total, the lap time the rest of the total) and, written again as a lap file,
// reads back the same.

#include "export/LapExport.h"
#include "export/LapImport.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    LoadedLapFile loaded;
    QString error;
    if (!parseLapJson(bytes, &loaded, &error)) {
        check(!error.isEmpty());
        check(!loaded.results.valid && loaded.results.laps.isEmpty());
        return 0;
    }
    const LoadedResults &results = loaded.results;
    if (!results.valid) {
        check(results.laps.isEmpty() && loaded.notes.isEmpty());
        return 0;
    }
    check(loaded.notes.isEmpty() || loaded.notes.size() == results.laps.size());
    LapSheet sheet;
    sheet.state = LapSheet::State::Stopped;
    sheet.totalMSecs = durationMSecs(results.total);
    check(sheet.totalMSecs > 0);
    qint64 previous = 0;
    for (const DateTime split : results.laps) {
        const qint64 ms = durationMSecs(split);
        check(ms >= previous && ms <= sheet.totalMSecs);
        sheet.splitMSecs.append(ms);
        previous = ms;
    }
    check(durationMSecs(results.lapTime) == sheet.totalMSecs - previous);
    sheet.notes = loaded.notes;

    LoadedLapFile again;
    check(parseLapJson(lapSheetJson(sheet, TimeFormat::Milliseconds), &again, &error));
    check(again.results.valid);
    check(again.results.total == results.total && again.results.lapTime == results.lapTime);
    check(again.results.laps == results.laps);
    // Notes come back as text; what was not valid UTF-16 (a lone surrogate) comes back replaced.
    check(again.notes.size() == loaded.notes.size());
    return 0;
}
