#include "stopwatch/DateTime.h"

#include <atomic>

namespace {

const qint64 JulianDayOfEpoch = QDate(1899, 12, 30).toJulianDay();

class SystemClock final : public Clock
{
};

SystemClock systemClock;
std::atomic<Clock *> currentClock{&systemClock};

} // namespace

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
    currentClock.store(clock ? clock : &systemClock, std::memory_order_release);
}
