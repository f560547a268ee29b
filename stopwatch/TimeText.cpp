#include "stopwatch/TimeText.h"

#include <atomic>
#include <cmath>

namespace {

std::atomic<char16_t> s_timeSeparator{u':'};

constexpr qint64 MSecsPerDayInt = 86400000;

} // namespace

QChar localeTimeSeparator(const QLocale &locale)
{
    // The first character of the time format that is not a field letter, quote or blank.
    const QString format = locale.timeFormat(QLocale::LongFormat);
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
    const double ms = std::round(duration * MSecsPerDay);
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
