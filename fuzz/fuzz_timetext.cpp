// Arbitrary text through textBefore, textAfter and parseTimeText, and arbitrary durations through
// formatTimeText: no crash, and the results fit together.

#include "common/TextUtils.h"
#include "stopwatch/TimeText.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setTimeSeparator(u':');
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;

    // Any eight bytes as a duration.
    if (size >= 8) {
        double duration = 0;
        std::memcpy(&duration, data, sizeof duration);
        const QString text = formatTimeText(duration);
        check(text.size() == 11);
        for (const int at : {0, 1, 3, 4, 6, 7, 9, 10})
            check(isDigit(text.at(at)));
        check(text.at(8) == u'.');
        check(timeOfDayMSecs(duration) >= 0 && timeOfDayMSecs(duration) < 86400000);

        // Every format is the millisecond text cut short; hundredths are the text above.
        const QString full = formatTimeText(duration, TimeFormat::Milliseconds, u':');
        check(full.size() == 12 && full.left(11) == text);
        check(formatTimeText(duration, TimeFormat::Hundredths, u':') == text);
        check(formatTimeText(duration, TimeFormat::Tenths, u':') == full.left(10));
        check(formatTimeText(duration, TimeFormat::Seconds, u':') == full.left(8));

        // The same eight bytes as a signed difference in milliseconds.
        qint64 msecs = 0;
        std::memcpy(&msecs, data, sizeof msecs);
        for (const TimeFormat format : {TimeFormat::Hundredths, TimeFormat::Tenths, TimeFormat::Seconds,
                                        TimeFormat::Milliseconds}) {
            const QString difference = formatDifferenceText(msecs, format, u':');
            check(difference.at(0) == (msecs < 0 ? u'-' : u'+'));
            const int pause = refreshPauseMSecs(format, msecs);
            check(pause >= 1 && pause <= timeFormatUnitMSecs(format) + 3);
        }
    }

    // The first byte tells how many of the first characters make the separator.
    const QString whole = QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const qsizetype separatorLength = qMin(qsizetype(data[0] % 4), whole.size());
    const QString separator = whole.left(separatorLength);
    const QString text = whole.mid(separatorLength);

    const QString before = textBefore(text, separator);
    const QString after = textAfter(text, separator);
    if (text.isEmpty()) {
        check(before.isEmpty() && after.isEmpty());
    } else if (!separator.isEmpty() && text.contains(separator)) {
        check(before + separator + after == text);
        check(!before.contains(separator));
    } else if (!separator.isEmpty()) {
        check(before == text && after.isEmpty());
    }

    const DateTime value = parseTimeText(text);
    check(value >= 0 && value < 1);
    const qint64 ms = qRound64(value * MSecsPerDay);
    check(ms >= 0 && ms < 86400000);
    if (value != 0) {
        // Shown and read back, a time keeps its hundredths.
        const DateTime back = parseTimeText(formatTimeText(value) + u'0');
        check(qRound64(back * MSecsPerDay) == ms - ms % 10);
    }
    return 0;
}
