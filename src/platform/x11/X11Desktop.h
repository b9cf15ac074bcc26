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
    void onCurrentDesktopChanged(std::function<void()> handler) override;

    // Round trips made and replies waited for so far (for measurements).
    std::uint64_t roundTrips() const;
    std::uint64_t repliesWaited() const;

private:
    std::map<pid_t, ActivationPolicy> readPolicies() const;
    void readDesktopEvents();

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
};

} // namespace platform::x11
