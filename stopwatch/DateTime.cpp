#include "stopwatch/DateTime.h"

#include <atomic>

namespace {

const qint64 JulianDayOfEpoch = QDate(1899, 12, 30).toJulianDay();

class TSystemClock final : public TClock
{
};

TSystemClock systemClock;
std::atomic<TClock *> currentClock{&systemClock};

} // namespace

TDateTime DateTimeFromQDateTime(const QDateTime &value)
{
    const QDateTime local = value.toLocalTime();
    const double days = double(local.date().toJulianDay() - JulianDayOfEpoch);
    const double fraction = double(local.time().msecsSinceStartOfDay()) / MSecsPerDay;
    // Before the epoch the fraction still counts forward from the day's start, as the value is
    // defined; the stopwatch never meets such dates.
    return days + fraction;
}

TDateTime TClock::now() const
{
    return DateTimeFromQDateTime(QDateTime::currentDateTime());
}

TDateTime TClock::Now()
{
    return currentClock.load(std::memory_order_acquire)->now();
}

void TClock::setInstance(TClock *clock)
{
    currentClock.store(clock ? clock : &systemClock, std::memory_order_release);
}
