#pragma once

#include "platform/Application.h"

#include <functional>
#include <memory>

namespace platform::qtbackend {

// The application object on QApplication. While the policy is accessory, every top-level window
// of the program is kept out of the taskbar (_NET_WM_STATE_SKIP_TASKBAR on X11); under regular
// it shows there like any other window.
class QtApplication : public Application {
public:
    QtApplication();
    ~QtApplication() override;
    QtApplication(const QtApplication&) = delete;
    QtApplication& operator=(const QtApplication&) = delete;

    void setActivationPolicy(ActivationPolicy policy) override;
    ActivationPolicy activationPolicy() const override;
    // Raises and activates the program's active (else most recently shown) window.
    void activateIgnoringOtherApps(bool flag) override;
    void terminate() override;
    // Runs beforeRelaunch, starts the program again with the same arguments, and quits.
    void relaunch() override;
    // What the new process must be able to take over, given up first (its bus name).
    std::function<void()> beforeRelaunch;

private:
    class Watcher;
    std::unique_ptr<Watcher> watcher_;
};

} // namespace platform::qtbackend
