#pragma once

#include <QDateTime>

#include <atomic>

// A point in time or a duration: a count of days since 30 December 1899 00:00 on the local wall
// clock, the fraction being the time of day. The difference of two is a duration in days.
using DateTime = double;

inline constexpr double MSecsPerDay = 86400000.0;

// The local wall-clock value of a date and time, with millisecond resolution.
DateTime dateTimeFromQDateTime(const QDateTime &value);

// The same from milliseconds of local wall-clock time since 1 January 1970 00:00; gives exactly
// what dateTimeFromQDateTime gives for that local date and time.
DateTime dateTimeFromLocalMSecs(qint64 localMSecs);

// Turns UTC readings into local wall-clock values without asking the C library's local time on
// every reading (it looks at the time zone file each call, and the refresh thread reads the clock
// up to a hundred times a second). The offset from UTC is looked up once a minute, since time
// zones change their offset only at whole minutes, and kept with its minute in one atomic word:
// any thread may convert. Gives what dateTimeFromQDateTime gives for the same moment.
class LocalWallClock
{
public:
    DateTime convert(qint64 utcMSecs) const;

private:
    static constexpr int OffsetBits = 20;
    static constexpr quint64 OffsetMask = (quint64(1) << OffsetBits) - 1;
    static constexpr qint64 OffsetBias = qint64(1) << (OffsetBits - 1);
    mutable std::atomic<quint64> m_minuteAndOffset{0};
};

// The clock every stopwatch reading comes from. Tests swap in their own.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual DateTime now() const;

    // The clock in force; a fresh reading of the local wall clock unless a test set another.
    static DateTime reading();
    static void setInstance(Clock *clock);

protected:
    Clock() = default;
};
