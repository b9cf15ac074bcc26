#pragma once

#include "platform/Clock.h"

namespace platform::testing {

// A clock that stands still until the test moves it.
class FixedClock : public Clock {
public:
    FixedClock() = default;
    explicit FixedClock(Date date) : date(date) {}
    Date now() const override { return date; }
    void advance(double seconds) { date = date.addingTimeInterval(seconds); }

    // 2024-01-01 00:00:00 UTC by default.
    Date date{1704067200.0};
};

} // namespace platform::testing
