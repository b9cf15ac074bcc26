#include "power/PreventSleepDurations.h"

#include "settings/ChoiceLists.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace power {

namespace {
constexpr std::array<std::pair<const char*, std::int64_t>, 8> counters{{
    {"5 Minutes", 300},
    {"10 Minutes", 600},
    {"15 Minutes", 900},
    {"30 Minutes", 1800},
    {"1 Hour", 3600},
    {"2 Hours", 7200},
    {"3 Hours", 10800},
    {Indefinitely, -1},
}};
} // namespace

const std::string& effectiveDuration(const std::string& selected) {
    static const std::string fallback = DefaultDuration;
    const auto& titles = choices::durations();
    return std::find(titles.begin(), titles.end(), selected) != titles.end() ? selected : fallback;
}

std::int64_t counterForDuration(const std::string& title) {
    for (const auto& [name, seconds] : counters)
        if (title == name)
            return seconds;
    return 0;
}

std::string formatRemaining(std::int64_t seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2lld:%.2lld:%.2lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>((seconds / 60) % 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

std::string activeHeadingTitle(const std::string& duration, std::int64_t counter) {
    const std::string heading = "Prevent Sleep";
    if (duration == Indefinitely)
        return heading;
    return heading + " [" + formatRemaining(counter) + "]";
}

} // namespace power
