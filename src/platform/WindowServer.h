#pragma once

#include "base/Geometry.h"
#include "platform/Application.h"

#include <cstdint>
#include <functional>
#include <memory>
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

// One reading of the window server that the queries of one step share, so that they agree
// with each other and the list is read once.
class WindowSnapshot {
public:
    WindowSnapshot();
    virtual ~WindowSnapshot() = default;
    // Different for every reading made in the process: the same serial is the same reading.
    std::uint64_t serial() const { return serial_; }
    // On-screen windows, front to back, read with the snapshot's options; absent when the list
    // could not be had.
    virtual const std::optional<std::vector<WindowInfo>>& windowList() const = 0;
    // The topmost window at a point (global coordinates, origin bottom left), counting all
    // windows; 0 when none.
    virtual long windowNumberAtPoint(Point point) const = 0;
    // The same for several points at once.
    virtual std::vector<long> windowNumbersAtPoints(const std::vector<Point>& points) const {
        std::vector<long> answers;
        for (Point point : points)
            answers.push_back(windowNumberAtPoint(point));
        return answers;
    }
    // The desktop's activation policy of a process as this reading shows its windows; absent
    // when the reading does not tell.
    virtual std::optional<ActivationPolicy> activationPolicyOf(pid_t) const { return std::nullopt; }
    // The window that holds a listed window on screen (its frame), for placing another window
    // next to it; 0 when the reading does not tell.
    virtual long containerOf(long) const { return 0; }

private:
    std::uint64_t serial_;
};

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
    // A reading for the queries of one step. A server that knows nothing changed since its last
    // snapshot with these options may hand out that one again. The snapshot asks this server
    // for what it does not hold, so it must not outlive it.
    virtual std::shared_ptr<const WindowSnapshot> snapshot(unsigned options) const;
    // Asks to be told on the main thread whenever the windows may have changed (moved, raised,
    // focused, opened, closed); an empty handler ends it. True when the server tells of every
    // such change, so that a caller need not look again while none is told; false when it
    // cannot, and the handler is never called.
    virtual bool setChangeHandler(std::function<void()> handler) {
        (void)handler;
        return false;
    }
};

} // namespace platform
