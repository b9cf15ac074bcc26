#pragma once

#include <compare>

namespace platform {

// A moment in time, as seconds since 1970-01-01 00:00:00 UTC.
struct Date {
    double timeIntervalSince1970 = 0;
    auto operator<=>(const Date&) const = default;
    Date addingTimeInterval(double seconds) const { return Date{timeIntervalSince1970 + seconds}; }
    double timeIntervalSince(const Date& other) const {
        return timeIntervalSince1970 - other.timeIntervalSince1970;
    }
};

} // namespace platform
