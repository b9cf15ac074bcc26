#pragma once

#include "platform/PointerMonitor.h"

#include <map>
#include <memory>

namespace platform::testing {

// A pointer a test moves. move() sets the location and calls every registered handler, as the
// platform's monitor does for another program's mouse event.
class ScriptedPointerMonitor : public PointerMonitor {
public:
    ScriptedPointerMonitor();

    Point location;
    bool refuse = false; // addGlobalMonitor answers no token
    int addRequests = 0;
    unsigned lastMask = 0;

    void move(Point point);
    // Monitors registered and not yet removed.
    std::size_t activeMonitors() const { return state_->handlers.size(); }

    std::unique_ptr<MonitorToken> addGlobalMonitor(unsigned eventMask,
                                                   std::function<void()> handler) override;
    Point mouseLocation() const override { return location; }

private:
    struct State {
        std::map<int, std::function<void()>> handlers;
        int nextId = 1;
    };
    std::shared_ptr<State> state_;
};

} // namespace platform::testing
