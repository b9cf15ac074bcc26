#pragma once

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DistributedNotifications.h"
#include "platform/FolderGrants.h"
#include "platform/LoginItems.h"
#include "platform/ModalUI.h"
#include "platform/Pasteboard.h"
#include "platform/PointerMonitor.h"
#include "platform/PowerAssertions.h"
#include "platform/Screens.h"
#include "platform/StatusItem.h"
#include "platform/Timers.h"
#include "platform/Trash.h"
#include "platform/UserDatabase.h"
#include "platform/UserNotifications.h"
#include "platform/Window.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

// The do-nothing backends: what a slot of the Platform holds when its real backend cannot work
// here (no X server, no session bus, Wayland) or before main() installs one. Each answers the
// empty result: nobody answers an alert, there is no display, no tray, no window list, windows
// and monitors are refused. So the program never checks whether a backend is there.
namespace platform::null {

// An alert nobody answers: no button counts as pressed. An open panel is cancelled.
class NullModalUI : public ModalUI {
public:
    AlertResponse runAlert(const AlertRequest&) override { return AlertResponse{0, false}; }
    std::optional<std::string> runOpenPanel(const OpenPanelRequest&) override {
        return std::nullopt;
    }
    // No window to show: the work just runs.
    void runWithProgress(const std::string&, const std::function<void(ProgressCounters&)>& work,
                         const std::function<std::string(const ProgressCounters&)>&) override {
        ProgressCounters counters;
        work(counters);
    }
};

// No tray: every status item has no button, and its menu never shows.
class NullStatusBar : public StatusBar {
public:
    std::unique_ptr<StatusItem> statusItemWithLength(double length) override;
};

// Remembers the activation policy; there is nothing to activate or end.
class NullApplication : public Application {
public:
    void setActivationPolicy(ActivationPolicy policy) override { policy_ = policy; }
    ActivationPolicy activationPolicy() const override { return policy_; }
    void activateIgnoringOtherApps(bool) override {}
    void terminate() override {}
    void relaunch() override {}

private:
    ActivationPolicy policy_ = ActivationPolicy::Regular;
};

// Timers that never fire and a queue that never runs: there is no event loop to run them.
class NullTimers : public Timers {
public:
    std::shared_ptr<Timer> scheduledRepeatingTimer(double interval,
                                                   std::function<void()> block) override;
};

class NullMainQueue : public MainQueue {
public:
    void async(std::function<void()>) override {}
    void asyncAfter(double, std::function<void()>) override {}
};

// Always the reference date (1970-01-01).
class NullClock : public Clock {
public:
    Date now() const override { return Date{}; }
};

// No display.
class NullScreens : public Screens {
public:
    std::optional<Rect> mainDisplayBounds() const override { return std::nullopt; }
    std::optional<Rect> mainScreenFrame() const override { return std::nullopt; }
};

// Nobody to tell.
class NullDistributedNotifications : public DistributedNotifications {
public:
    bool isAvailable() const override { return false; }
    void postNotificationName(const std::string&, const std::string&) override {}
};

// No running applications, nothing to open or reveal, no notifications.
class NullWorkspace : public Workspace {
public:
    std::vector<RunningApplication> runningApplications() const override { return {}; }
    std::optional<RunningApplication>
    runningApplicationWithProcessIdentifier(pid_t) const override {
        return std::nullopt;
    }
    std::optional<RunningApplication> frontmostApplication() const override { return std::nullopt; }
    bool openURL(const std::string&) override { return false; }
    void activateFileViewerSelectingURLs(const std::vector<Url>&) override {}
    void activateFileViewerSelectingURLsThen(const std::vector<Url>&, Shown shown) override {
        shown(false);
    }
    std::optional<std::string> fullPathForApplication(const std::string&) const override {
        return std::nullopt;
    }
    ObserverId addWillSleepObserver(std::function<void()>) override { return 0; }
    ObserverId addDidWakeObserver(std::function<void()>) override { return 0; }
    ObserverId addActiveSpaceDidChangeObserver(std::function<void()>) override { return 0; }
    void removeObserver(ObserverId) override {}
};

// A user without a record.
class NullUserDatabase : public UserDatabase {
public:
    std::optional<std::string> homeDirectoryOfCurrentUser() const override { return std::nullopt; }
};

// An empty window list, no window at any point, no pictures.
class NullWindowServer : public WindowServer {
public:
    bool isAvailable() const override { return false; }
    std::optional<std::vector<WindowInfo>> windowList(unsigned) const override {
        return std::vector<WindowInfo>{};
    }
    long windowNumberAtPoint(Point, long) const override { return 0; }
    std::optional<Image> imageOfWindow(long) const override { return std::nullopt; }
    std::optional<Image> desktopBackgroundImage() const override { return std::nullopt; }
    long desktopIconWindowLevel() const override { return DesktopIconWindowLevel; }
};

// Every window is refused.
class NullWindowFactory : public WindowFactory {
public:
    bool isAvailable() const override { return false; }
    std::unique_ptr<Window> createWindow(Rect, unsigned, int, bool) override { return nullptr; }
};

// The monitor is refused; the pointer rests at the origin.
class NullPointerMonitor : public PointerMonitor {
public:
    std::unique_ptr<MonitorToken> addGlobalMonitor(unsigned, std::function<void()>) override {
        return nullptr;
    }
    Point mouseLocation() const override { return Point{}; }
    std::unique_ptr<MonitorToken> addPointerFollower(Window&) override { return nullptr; }
};

// No folder tokens can be made or resolved; nothing is enforced, so every path is allowed as
// before grants existed.
class NullFolderGrants : public FolderGrants {
public:
    std::optional<Bytes> createToken(const std::string&) override { return std::nullopt; }
    std::optional<ResolvedGrant> resolveToken(const Bytes&) const override { return std::nullopt; }
    void startAccessing(const std::string&) override {}
    bool startAccessing(const std::string&, const Bytes&) override { return false; }
    void setEnforced(bool) override {}
    bool isEnforced() const override { return false; }
    bool allows(const std::string&) const override { return true; }
    std::vector<std::string> grantedRoots() const override { return {}; }
    std::optional<GrantedAnchor> anchorFor(const std::string&) const override {
        return std::nullopt;
    }
};

// Neither the desktop nor the display server can be asked: nothing is held, nothing starts.
class NullPowerAssertions : public PowerAssertions {
public:
    bool isAvailable() const override { return false; }
    std::optional<AssertionId> createAssertion(const std::string&, int,
                                               const std::string&) override {
        return std::nullopt;
    }
    void releaseAssertion(AssertionId) override {}
    bool startScreenSaver() override { return false; }
};

// No volumes are mounted.
class NullMountedVolumes : public MountedVolumes {
public:
    std::vector<std::string> mountPoints() const override { return {}; }
};

// There is no Trash: nothing is moved, every move fails.
class NullTrash : public Trash {
public:
    bool trashItem(const std::string&) override { return false; }
};

// No login-item service: nothing is registered, nothing starts at login.
class NullLoginItems : public LoginItems {
public:
    bool isAvailable() const override { return false; }
    bool setEnabled(const std::string&, bool) override { return false; }
    bool isEnabled(const std::string&) const override { return false; }
};

// No notification server: every notification is dropped and no button ever answers.
class NullUserNotifications : public UserNotifications {
public:
    bool isAvailable() const override { return false; }
    void deliver(const UserNotification&, std::function<void(const std::string&)>) override {}
};

// A clipboard that is always empty and never changes.
class NullPasteboard : public Pasteboard {
public:
    long changeCount() const override { return 0; }
    std::optional<std::string> string() override { return std::nullopt; }
    bool hasRichText() override { return false; }
    bool isMarkedSecret() override { return false; }
    void clearContents() override {}
    void setString(const std::string&) override {}
};

} // namespace platform::null
