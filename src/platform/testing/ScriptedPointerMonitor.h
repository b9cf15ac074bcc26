#pragma once

#include "platform/PointerMonitor.h"

#include <map>
#include <memory>
#include <vector>

namespace platform::testing {

// A pointer a test moves. move() sets the location and calls every registered handler, as the
// platform's monitor does for another program's mouse event.
class ScriptedPointerMonitor : public PointerMonitor {
public:
    ScriptedPointerMonitor();

    Point location;
    bool refuse = false; // addGlobalMonitor answers no token
    // Whether windows can follow the pointer by themselves (a platform that moves them).
    bool follows = false;
    int followRequests = 0;
    int addRequests = 0;
    unsigned lastMask = 0;

    void move(Point point);
    // Monitors registered and not yet removed.
    std::size_t activeMonitors() const { return state_->handlers.size(); }
    // Window numbers of the windows following the pointer now.
    std::vector<long> followingWindows() const;

    std::unique_ptr<MonitorToken> addGlobalMonitor(unsigned eventMask,
                                                   std::function<void()> handler) override;
    Point mouseLocation() const override { return location; }
    std::unique_ptr<MonitorToken> addPointerFollower(Window& window) override;

private:
    struct State {
        std::map<int, std::function<void()>> handlers;
        int nextId = 1;
        std::map<int, long> followers; // token id -> window number
    };
    std::shared_ptr<State> state_;
};

} // namespace platform::testing
