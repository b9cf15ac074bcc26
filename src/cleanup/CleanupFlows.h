#pragma once

#include <cstdint>
#include <functional>
#include <string>

class AppDelegate;

namespace cleanup {

// The tool tip of a row whose cleaner has no counterpart on this system.
inline constexpr const char* kNotAvailableToolTip = "Not available on this system";

// Whether the installed layout has a counterpart for the cleaner.
bool isCleanerAvailable(const std::string& cleaner);

// Runs work on a worker while a modal progress window titled after the row shows what has been
// removed so far; returns the work's result. The caller's flow waits, the program stays live.
std::int64_t runWithProgress(const std::string& title, const std::function<std::int64_t()>& work);

} // namespace cleanup
