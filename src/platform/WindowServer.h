#pragma once

#include "platform/Geometry.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

// One entry of the on-screen window list. Fields are optional as in the window server's
// dictionaries: readers pass over an entry whose wanted field is missing.
struct WindowInfo {
    std::optional<long> layer; // 0 for ordinary managed windows
    std::optional<pid_t> ownerPID;
    std::optional<long> number; // the window number (the X window id of the client)
    std::optional<std::string> name;
    std::optional<std::string> ownerName;
    std::optional<Rect> bounds; // global coordinates
};

enum WindowListOption : unsigned {
    WindowListOptionOnScreenOnly = 1,
    WindowListExcludeDesktopElements = 16,
};

// The level of the desktop's icons on the window-level scale of WindowInfo::layer.
constexpr long DesktopIconWindowLevel = -2147483603;

class WindowServer {
public:
    virtual ~WindowServer() = default;
    virtual bool isAvailable() const = 0;
    // On-screen windows, front to back; absent when the list cannot be had.
    virtual std::optional<std::vector<WindowInfo>> windowList(unsigned options) const = 0;
    // The topmost window at a point (global coordinates, origin bottom left) below the given
    // window number (0: counting all windows); 0 when none.
    virtual long windowNumberAtPoint(Point point, long belowWindowNumber) const = 0;
    // The picture of one window; absent when it cannot be captured.
    virtual std::optional<Image> imageOfWindow(long windowNumber) const = 0;
    // The desktop background picture of the main screen, when the desktop has one.
    virtual std::optional<Image> desktopBackgroundImage() const = 0;
    // The window level of desktop icons: a window one above it covers them.
    virtual long desktopIconWindowLevel() const = 0;
};

} // namespace platform
