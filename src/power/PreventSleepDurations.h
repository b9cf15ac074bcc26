#pragma once

#include <cstdint>
#include <string>

// The prevent-sleep durations: what each title counts, and how the heading shows the time left.
namespace power {

inline constexpr const char* Indefinitely = "Indefinitely";
inline constexpr const char* DefaultDuration = "15 Minutes";

// The duration the feature runs with: the stored title when it is one of the duration rows,
// else the default, so a countdown never starts from zero and runs below it.
const std::string& effectiveDuration(const std::string& selected);

// Seconds a duration title counts: 300 for "5 Minutes" up to 10800 for "3 Hours", -1 for
// "Indefinitely", 0 for a title outside the list.
std::int64_t counterForDuration(const std::string& title);

// "hh:mm:ss" of a number of seconds, each field at least two digits.
std::string formatRemaining(std::int64_t seconds);

// The heading while the feature is on: "Prevent Sleep", followed by " [hh:mm:ss]" unless it
// runs indefinitely.
std::string activeHeadingTitle(const std::string& duration, std::int64_t counter);

} // namespace power
