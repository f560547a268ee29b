/*
 * Turns durations, held as fractions of a day, into time text, and works out how long that text
 * stays valid. Durations pass through timeOfDayMSecs(), which rounds to whole milliseconds once;
 * integer division then cuts the fields from that number, so the formats agree with each other.
 * formatDifferenceText() starts from milliseconds instead and keeps the sign and whole days. The
 * separator is one shared atomic value, read at each call by the overloads that take none.
 */
#include "stopwatch/TimeText.h"

#include <atomic>
#include <cmath>

namespace {

// Relaxed access is enough: the character stands alone and orders no other data between threads.
std::atomic<char16_t> s_timeSeparator{u':'};

constexpr qint64 MSecsPerDayInt = 86400000;

} // namespace

QChar localeTimeSeparator(const QLocale &locale)
{
    // The first character of the time format that is not a field letter, quote or blank.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    // Quoted text is literal wording, not a separator: "HH.mm.ss" gives '.', while "HH 'h' mm" has
    // no candidate and falls back to ':'.
    bool inQuote = false;
    for (const QChar c : format) {
        if (c == u'\'') {
            inQuote = !inQuote;
            continue;
        }
        if (inQuote || c.isLetter() || c.isSpace())
            continue;
        return c;
    }
    return u':';
}

QChar timeSeparator()
{
    return QChar(s_timeSeparator.load(std::memory_order_relaxed));
}

void setTimeSeparator(QChar separator)
{
    s_timeSeparator.store(separator.unicode(), std::memory_order_relaxed);
}

qint64 timeOfDayMSecs(DateTime duration)
{
    // Rounding comes before the day is taken off, so 86399999.6 ms becomes 86400000 and then 0,
    // never a 24th hour.
    const double ms = std::round(duration * MSecsPerDay);
    // NaN and infinity have no integer value, and converting them would be undefined.
    if (!std::isfinite(ms))
        return 0;
    // fmod keeps the value exact for any double; whole days and the sign are dropped.
    const double t = std::fmod(std::fabs(ms), double(MSecsPerDayInt));
    return qint64(t);
}

int secondsField(DateTime duration)
{
    return int((timeOfDayMSecs(duration) / 1000) % 60);
}

QString formatTimeText(DateTime duration, QChar separator)
{
    // For example, 3723459 ms gives 1 hour, 62 % 60 = 2 minutes, 3723 % 60 = 3 seconds and 459 /
    // 10 = 45: "01:02:03.45".
    const qint64 t = timeOfDayMSecs(duration);
    const int hh = int(t / 3600000);
    const int nn = int((t / 60000) % 60);
    const int ss = int((t / 1000) % 60);
    const int cc = int((t % 1000) / 10);

    QChar text[11];
    auto two = [&text](int at, int value) {
        text[at] = QChar(u'0' + value / 10);
        text[at + 1] = QChar(u'0' + value % 10);
    };
    two(0, hh);
    text[2] = separator;
    two(3, nn);
    text[5] = separator;
    two(6, ss);
    text[8] = u'.';
    two(9, cc);
    return QString(text, 11);
}

QString formatTimeText(DateTime duration)
{
    return formatTimeText(duration, timeSeparator());
}

int timeFormatUnitMSecs(TimeFormat format)
{
    switch (format) {
    case TimeFormat::Hundredths:
        return 10;
    case TimeFormat::Tenths:
        return 100;
    case TimeFormat::Seconds:
        return 1000;
    case TimeFormat::Milliseconds:
        return 1;
    }
    // Reached only by a value outside the enum, which counts as hundredths.
    return 10;
}

QString formatTimeTextMSecs(qint64 msecs, TimeFormat format, QChar separator)
{
    // The remainder is taken before the sign is dropped: its size is below one day, so negating it
    // cannot overflow even for the lowest qint64.
    qint64 t = msecs % MSecsPerDayInt;
    if (t < 0)
        t = -t;
    const int hh = int(t / 3600000);
    const int nn = int((t / 60000) % 60);
    const int ss = int((t / 1000) % 60);
    const int ms = int(t % 1000);

    // Room for the longest form, milliseconds; size tells how much of it is filled, as there is no
    // terminator.
    QChar text[12];
    auto two = [&text](int at, int value) {
        text[at] = QChar(u'0' + value / 10);
        text[at + 1] = QChar(u'0' + value % 10);
    };
    two(0, hh);
    text[2] = separator;
    two(3, nn);
    text[5] = separator;
    two(6, ss);
    qsizetype size = 8;
    // With ms = 459 the endings are none, ".4", ".45" and ".459".
    switch (format) {
    case TimeFormat::Seconds:
        break;
    case TimeFormat::Tenths:
        text[8] = u'.';
        text[9] = QChar(u'0' + ms / 100);
        size = 10;
        break;
    case TimeFormat::Hundredths:
        text[8] = u'.';
        two(9, ms / 10);
        size = 11;
        break;
    case TimeFormat::Milliseconds:
        text[8] = u'.';
        text[9] = QChar(u'0' + ms / 100);
        two(10, ms % 100);
        size = 12;
        break;
    }
    return QString(text, size);
}

QString formatTimeText(DateTime duration, TimeFormat format, QChar separator)
{
    return formatTimeTextMSecs(timeOfDayMSecs(duration), format, separator);
}

QString formatTimeText(DateTime duration, TimeFormat format)
{
    return formatTimeText(duration, format, timeSeparator());
}

QString formatDifferenceText(qint64 msecs, TimeFormat format, QChar separator)
{
    // The magnitude is taken as unsigned so that even the lowest qint64 has one.
    const quint64 t = msecs < 0 ? quint64(0) - quint64(msecs) : quint64(msecs);
    // Hours are not limited to a day and stay 64 bits wide: 90000000 ms starts with "+25:00:00".
    const quint64 hh = t / 3600000;
    const int nn = int((t / 60000) % 60);
    const int ss = int((t / 1000) % 60);
    const int ms = int(t % 1000);
    auto two = [](int value) { return QString(QChar(u'0' + value / 10)) + QChar(u'0' + value % 10); };

    // Zero takes the plus sign. The leading group below is not padded but later ones are: 65000 ms
    // in whole seconds is "+1:05".
    QString text(msecs < 0 ? u'-' : u'+');
    if (hh > 0) {
        text += QString::number(hh);
        text += separator;
        text += two(nn);
        text += separator;
        text += two(ss);
    } else if (nn > 0) {
        text += QString::number(nn);
        text += separator;
        text += two(ss);
    } else {
        text += QString::number(ss);
    }
    switch (format) {
    case TimeFormat::Seconds:
        break;
    case TimeFormat::Tenths:
        text += u'.';
        text += QChar(u'0' + ms / 100);
        break;
    case TimeFormat::Hundredths:
        text += u'.';
        text += two(ms / 10);
        break;
    case TimeFormat::Milliseconds:
        text += u'.';
        text += QChar(u'0' + ms / 100);
        text += two(ms % 100);
        break;
    }
    return text;
}

int refreshPauseMSecs(TimeFormat format, qint64 shownMSecs, int plainPauseMSecs, int framePauseMSecs)
{
    switch (format) {
    case TimeFormat::Hundredths:
        return qMax(0, plainPauseMSecs);
    case TimeFormat::Milliseconds:
        // At least 1 ms, so a frame pause of zero cannot make the refresh run without a break.
        return qMax(1, framePauseMSecs);
    case TimeFormat::Tenths:
    case TimeFormat::Seconds:
        break;
    }
    // Tenths at 1234 ms are 34 ms into their unit, so the wait is 100 - 34 + 1 = 67 ms and the
    // next reading, 1301, shows the new digit.
    const int unit = timeFormatUnitMSecs(format);
    qint64 intoUnit = shownMSecs % unit;
    // The remainder of a negative time is negative; adding the unit brings it into 0 to unit - 1.
    if (intoUnit < 0)
        intoUnit += unit;
    return int(unit - intoUnit) + 1;
}

QString timeFormatName(TimeFormat format)
{
    // These words are also what the settings hold, so a changed word would no longer match stored
    // values.
    switch (format) {
    case TimeFormat::Hundredths:
        return QStringLiteral("hundredths");
    case TimeFormat::Tenths:
        return QStringLiteral("tenths");
    case TimeFormat::Seconds:
        return QStringLiteral("seconds");
    case TimeFormat::Milliseconds:
        return QStringLiteral("milliseconds");
    }
    return QStringLiteral("hundredths");
}

bool timeFormatFromName(QStringView name, TimeFormat *format)
{
    // Comparing with timeFormatName() keeps both directions in step. A new format has to be added
    // to this list to be recognised.
    for (const TimeFormat f : {TimeFormat::Hundredths, TimeFormat::Tenths, TimeFormat::Seconds,
                               TimeFormat::Milliseconds}) {
        if (name.compare(timeFormatName(f), Qt::CaseInsensitive) == 0) {
            if (format)
                *format = f;
            return true;
        }
    }
    // The target is left untouched here, so a caller's preset value survives an unknown name.
    return false;
}
