#pragma once

// What the program tells a user whose desktop shows no tray, and the name of the variable that
// hands the no-tray helper the program to start a second time.

#include "support/TestPlatform.h"

#include <cstddef>

namespace no_tray {

constexpr const char* ChildVariable = "TOLVANE_NO_TRAY_CHILD";
constexpr const char* Title = "Your desktop shows no tray icons";

// The alerts about the missing tray shown so far.
inline std::size_t alerts(const testing_support::TestPlatform& t) {
    std::size_t n = 0;
    for (const auto& alert : t.modal.alerts)
        n += alert.messageText == Title ? 1 : 0;
    return n;
}

} // namespace no_tray
