#pragma once

#include "common/DateTime.h"

#include <atomic>

// A clock that shows a fixed time until it is moved on. The refresh thread reads it
// while the test moves it.
class ManualClock : public Clock
{
public:
    explicit ManualClock(DateTime start = 46000.5) : m_now(start) {}
    DateTime now() const override { return m_now.load(); }
    void set(DateTime value) { m_now.store(value); }
    void advanceMSecs(double msecs) { m_now.store(m_now.load() + msecs / MSecsPerDay); }

private:
    std::atomic<DateTime> m_now;
};
