/*
 * Converts moments to day counts and supplies the program's clock readings. Clock::reading() asks
 * the installed clock, by default a SystemClock, whose LocalWallClock adds the cached UTC offset
 * to the UTC time and passes the sum to dateTimeFromLocalMSecs. Both conversions add whole days
 * and a day fraction in the same way, so equal local times give equal doubles.
 */
#include "common/DateTime.h"

#include <atomic>

namespace {

const qint64 JulianDayOfEpoch = QDate(1899, 12, 30).toJulianDay();

class SystemClock final : public Clock
{
public:
    DateTime now() const override { return m_local.convert(QDateTime::currentMSecsSinceEpoch()); }

private:
    LocalWallClock m_local;
};

SystemClock systemClock;
std::atomic<Clock *> currentClock{&systemClock};

} // namespace

DateTime dateTimeFromLocalMSecs(qint64 localMSecs)
{
    const qint64 msecsPerDay = qint64(MSecsPerDay);
    qint64 day = localMSecs / msecsPerDay;
    qint64 msecsOfDay = localMSecs % msecsPerDay;
    // Integer division rounds towards zero, so times before 1970 borrow a day: -1 gives day 0 and
    // -1 ms, which becomes day -1 and 86399999 ms.
    if (msecsOfDay < 0) {
        msecsOfDay += msecsPerDay;
        --day;
    }
    const double days = double(day + QDate(1970, 1, 1).toJulianDay() - JulianDayOfEpoch);
    return days + double(msecsOfDay) / MSecsPerDay;
}

DateTime LocalWallClock::convert(qint64 utcMSecs) const
{
    // Rounds down for negative times too: -1 belongs to minute -1, not 0.
    const qint64 minute = utcMSecs >= 0 ? utcMSecs / 60000 : (utcMSecs - 59999) / 60000;
    const quint64 cached = m_minuteAndOffset.load(std::memory_order_relaxed);
    qint64 offsetSecs = 0;
    // Zero means nothing is cached yet; without this test minute 0 would match it and take an
    // offset of -524288 seconds.
    if (cached != 0 && qint64(cached >> OffsetBits) == minute) {
        offsetSecs = qint64(cached & OffsetMask) - OffsetBias;
    } else {
        offsetSecs = QDateTime::fromMSecsSinceEpoch(minute * 60000).offsetFromUtc();
        if (minute >= 0 && offsetSecs + OffsetBias >= 0 && offsetSecs + OffsetBias <= qint64(OffsetMask))
            m_minuteAndOffset.store((quint64(minute) << OffsetBits) | quint64(offsetSecs + OffsetBias),
                                    std::memory_order_relaxed);
    }
    return dateTimeFromLocalMSecs(utcMSecs + offsetSecs * 1000);
}

DateTime dateTimeFromQDateTime(const QDateTime &value)
{
    const QDateTime local = value.toLocalTime();
    const double days = double(local.date().toJulianDay() - JulianDayOfEpoch);
    const double fraction = double(local.time().msecsSinceStartOfDay()) / MSecsPerDay;
    // Before the epoch the fraction still counts forward from the day's start, as the value is
    // defined; the stopwatch never meets such dates.
    return days + fraction;
}

DateTime Clock::now() const
{
    return dateTimeFromQDateTime(QDateTime::currentDateTime());
}

DateTime Clock::reading()
{
    return currentClock.load(std::memory_order_acquire)->now();
}

void Clock::setInstance(Clock *clock)
{
    // Null brings the system clock back. The clock is not owned, so it must outlive its use here.
    currentClock.store(clock ? clock : &systemClock, std::memory_order_release);
}
