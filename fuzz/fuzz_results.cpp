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
qint64 hundredthsInMSecs(TDateTime value)
{
    const qint64 ms = qRound64(value * MSecsPerDay);
    return ms - ms % 10;
}

bool read(const QByteArray &bytes, QStringList *lines, TTextEncoding *encoding)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QString error;
    return ReadResultsText(buffer, lines, encoding, &error);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    SetAnsiEncoding(QStringConverter::Latin1);
    SetTimeSeparator(u':');
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList lines;
    TTextEncoding encoding = TTextEncoding::Ansi;
    check(read(bytes, &lines, &encoding));
    const LoadedResults loaded = ParseLoadedResults(lines);
    if (!loaded.valid) {
        check(loaded.laps.isEmpty());
        return 0;
    }
    auto inDay = [](TDateTime value) { return value > 0 && value < 1; };
    check(inDay(loaded.lapTime) && inDay(loaded.total));
    for (const TDateTime lap : loaded.laps)
        check(inDay(lap));

    // Without laps the text holds the total alone, which loads as a reset stopwatch.
    if (loaded.laps.isEmpty()) {
        const QStringList written = BuildResultsText({}, u"Lap "_s, FormatTimeText(loaded.lapTime),
                                                     FormatTimeText(loaded.total));
        check(written.size() == 1 && !ParseLoadedResults(written).valid);
        return 0;
    }

    // Written as the program writes it, in the encoding it came in, and read back.
    const QStringList written = BuildResultsText(loaded.laps, u"Lap "_s, FormatTimeText(loaded.lapTime),
                                                 FormatTimeText(loaded.total));
    QStringList reread;
    TTextEncoding rereadEncoding = TTextEncoding::Ansi;
    check(read(ResultsTextBytes(written, encoding), &reread, &rereadEncoding));
    check(rereadEncoding == encoding);
    check(reread == written);

    const LoadedResults again = ParseLoadedResults(reread);
    const bool keepsFirst = hundredthsInMSecs(loaded.lapTime) != 0 && hundredthsInMSecs(loaded.total) != 0;
    check(again.valid == keepsFirst);
    if (!again.valid)
        return 0;
    check(qRound64(again.lapTime * MSecsPerDay) == hundredthsInMSecs(loaded.lapTime));
    check(qRound64(again.total * MSecsPerDay) == hundredthsInMSecs(loaded.total));
    qsizetype next = 0;
    for (const TDateTime lap : loaded.laps) {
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
