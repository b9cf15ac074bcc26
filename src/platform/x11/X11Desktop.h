#pragma once

#include "platform/linux/LinuxWorkspace.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class QSocketNotifier;

namespace platform::x11 {

class XcbConnection;

// What the X server and its EWMH window manager tell about applications: an application with
// an ordinary window in the taskbar is Regular, one with only other windows Accessory, one
// without windows Prohibited; the active window's owner; changes of the current desktop.
class X11Desktop : public platform::linuxbackend::DesktopInfoProvider {
public:
    X11Desktop();
    ~X11Desktop() override;

    bool isAvailable() const;
    ActivationPolicy activationPolicyOf(pid_t pid) const override;
    std::optional<pid_t> activeWindowPid() const override;
    std::optional<std::string> activeWindowClass() const override;
    // Grows at every reading of the active window; absent while the answer is not kept.
    std::optional<std::uint64_t> activeWindowGeneration() const override;
    void onCurrentDesktopChanged(std::function<void()> handler) override;

    // Round trips made and replies waited for so far (for measurements).
    std::uint64_t roundTrips() const;
    std::uint64_t repliesWaited() const;

private:
    // The active window as last read: its owner and class. Kept until the event connection
    // hears that the root's active window was set again (or, for a window that had no class or
    // owner yet, that it set one).
    struct ActiveWindow {
        std::uint32_t window = 0; // an xcb_window_t
        std::optional<pid_t> pid;
        std::optional<std::string> windowClass;
    };

    std::map<pid_t, ActivationPolicy> readPolicies() const;
    void readDesktopEvents() const;
    // Handles what the event connection has heard (the lock held); true when the current
    // desktop changed.
    bool drainEvents() const;
    // The active window, from what is kept when nothing changed since; absent without one.
    std::optional<ActiveWindow> activeWindow() const;
    std::optional<ActiveWindow> readActiveWindow() const;

    std::unique_ptr<XcbConnection> connection_;
    // Callers ask once per running process in a row: one reading of the windows serves the
    // whole row, and is dropped when the event loop runs again.
    mutable std::mutex mutex_;
    mutable std::optional<std::map<pid_t, ActivationPolicy>> policies_;
    // Work queued for a later turn of the event loop checks this first: the desktop may be gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    std::unique_ptr<XcbConnection> events_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> desktopChanged_;
    mutable std::optional<ActiveWindow> active_;
    mutable std::uint64_t generation_ = 0;
    // The window whose property changes the event connection listens to.
    mutable std::uint32_t watched_ = 0;
    // A change of desktop heard while answering a question, told from the event loop.
    mutable bool desktopChangeHeard_ = false;
};

} // namespace platform::x11
