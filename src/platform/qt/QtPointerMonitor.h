#pragma once

#include "platform/PointerMonitor.h"

#include <QPoint>

#include <map>
#include <memory>

namespace platform::qtbackend {

// Pointer movement, only while a monitor is registered: woken by the X server's raw motion
// events (every movement of a real device), with a slow look at the pointer that also catches
// warps, which raw events do not report (three times a second). Without XInput 2 the look comes at
// screen rate. Refuses monitors without a display.
class QtPointerMonitor : public platform::PointerMonitor {
public:
    QtPointerMonitor();
    ~QtPointerMonitor() override;

    bool isAvailable() const;
    std::unique_ptr<MonitorToken> addGlobalMonitor(unsigned eventMask,
                                                   std::function<void()> handler) override;
    Point mouseLocation() const override;
    // On X11 with XInput 2.2: the window's views follow the pointer from a connection and a
    // thread of their own, so a movement costs one pointer query and one configure request and
    // wakes nothing of the toolkit. Only the backend's own overlay windows can follow.
    std::unique_ptr<MonitorToken> addPointerFollower(Window& window) override;

    // How often the pointer is looked at besides the raw events (ms): warps make none. Half a
    // second, a coarse timer: it wakes the program together with the other half-second timers
    // (focus mode's step, the clipboard's poll).
    static constexpr int FallbackInterval = 500;
    static constexpr int PollInterval = 16; // without XInput 2: about one screen refresh
    // Whether raw motion events wake the monitor or a follower (for tests and measurements).
    bool hearsRawMotion() const;
    // Raw motion events heard since the monitor was made, by its handlers' connection and by its
    // followers (for tests and measurements).
    unsigned long rawMotionEvents() const;

private:
    class Token;
    class FollowToken;
    struct State;

    std::shared_ptr<State> state_;
};

} // namespace platform::qtbackend
