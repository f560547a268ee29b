// Arbitrary bytes as a results file: reading and parsing must never crash, and whatever loads
// must come back the same (to the hundredth) after being written out and read again.

#include "export/ResultsText.h"
#include "stopwatch/TimeText.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The time text keeps hundredths; whole milliseconds are all a parsed time can hold.
qint64 hundredthsInMSecs(DateTime value)
{
    const qint64 ms = qRound64(value * MSecsPerDay);
    return ms - ms % 10;
}

bool read(const QByteArray &bytes, QStringList *lines, TextEncoding *encoding)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QString error;
    return readResultsText(buffer, lines, encoding, &error);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setAnsiEncoding(QStringConverter::Latin1);
    setTimeSeparator(u':');
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList lines;
    TextEncoding encoding = TextEncoding::Ansi;
    check(read(bytes, &lines, &encoding));
    const LoadedResults loaded = parseLoadedResults(lines);
    if (!loaded.valid) {
        check(loaded.laps.isEmpty());
        return 0;
    }
    auto inDay = [](DateTime value) { return value > 0 && value < 1; };
    check(inDay(loaded.lapTime) && inDay(loaded.total));
    for (const DateTime lap : loaded.laps)
        check(inDay(lap));

    // Without laps the text holds the total alone, which loads as a reset stopwatch.
    if (loaded.laps.isEmpty()) {
        const QStringList written = buildResultsText({}, u"Lap "_s, formatTimeText(loaded.lapTime),
                                                     formatTimeText(loaded.total));
        check(written.size() == 1 && !parseLoadedResults(written).valid);
        return 0;
    }

    // Written as the program writes it, in the encoding it came in, and read back.
    const QStringList written = buildResultsText(loaded.laps, u"Lap "_s, formatTimeText(loaded.lapTime),
                                                 formatTimeText(loaded.total));
    QStringList reread;
    TextEncoding rereadEncoding = TextEncoding::Ansi;
    check(read(resultsTextBytes(written, encoding), &reread, &rereadEncoding));
    check(rereadEncoding == encoding);
    check(reread == written);

    const LoadedResults again = parseLoadedResults(reread);
    const bool keepsFirst = hundredthsInMSecs(loaded.lapTime) != 0 && hundredthsInMSecs(loaded.total) != 0;
    check(again.valid == keepsFirst);
    if (!again.valid)
        return 0;
    check(qRound64(again.lapTime * MSecsPerDay) == hundredthsInMSecs(loaded.lapTime));
    check(qRound64(again.total * MSecsPerDay) == hundredthsInMSecs(loaded.total));
    qsizetype next = 0;
    for (const DateTime lap : loaded.laps) {
        const qint64 expected = hundredthsInMSecs(lap);
        if (expected == 0)
            continue;
        check(next < again.laps.size());
        check(qRound64(again.laps.at(next) * MSecsPerDay) == expected);
        ++next;
    }
    check(next == again.laps.size());
    return 0;
}
