#pragma once

#include "platform/Geometry.h"

#include <functional>
#include <memory>

namespace platform {

// The token of a registered global monitor; dropping it removes the monitor.
class MonitorToken {
public:
    virtual ~MonitorToken() = default;
};

// Pointer movement over other programs, and the pointer's location.
class PointerMonitor {
public:
    virtual ~PointerMonitor() = default;
    // Mask 0xE0: mouse moved, left and right dragged. Absent when the platform refuses.
    virtual std::unique_ptr<MonitorToken> addGlobalMonitor(unsigned eventMask,
                                                           std::function<void()> handler) = 0;
    // Global coordinates, origin at the bottom left of the main display.
    virtual Point mouseLocation() const = 0;
};

} // namespace platform
