#pragma once

#include "base/Geometry.h"

#include <functional>
#include <memory>

namespace platform {

class Window;

// The token of a registered global monitor; dropping it removes the monitor.
class MonitorToken {
public:
    virtual ~MonitorToken() = default;
};

// The events a global monitor watches, as bits of its mask.
enum PointerEventMask : unsigned {
    MouseMovedMask = 1u << 5,
    LeftMouseDraggedMask = 1u << 6,
    RightMouseDraggedMask = 1u << 7,
};
// Every movement of the pointer, with or without a button held.
constexpr unsigned PointerMovementMask =
    MouseMovedMask | LeftMouseDraggedMask | RightMouseDraggedMask;

// Pointer movement over other programs, and the pointer's location.
class PointerMonitor {
public:
    virtual ~PointerMonitor() = default;
    // Calls handler on the events of eventMask; absent when the platform refuses.
    virtual std::unique_ptr<MonitorToken> addGlobalMonitor(unsigned eventMask,
                                                           std::function<void()> handler) = 0;
    // Global coordinates, origin at the bottom left of the main display.
    virtual Point mouseLocation() const = 0;
    // Keeps the window's views centred on the pointer wherever it moves (over other programs,
    // during their drags too), the platform moving the window itself: no handler runs for a
    // movement. Dropping the token stops it, and so does the window's end. Absent when the
    // platform cannot, and the caller then moves the views from a global monitor.
    virtual std::unique_ptr<MonitorToken> addPointerFollower(Window& /*window*/) { return nullptr; }
};

} // namespace platform
