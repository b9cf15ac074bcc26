#pragma once

#include "platform/Workspace.h"

#include <QDBusConnection>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>

class QObject;

namespace platform {
class UserDatabase;
}

namespace platform::linuxbackend {

class LogindSleepMonitor;
class EntryIndexCache;

// What only the display server knows about applications: which show ordinary windows, which
// owns the active window, and when the current desktop changes.
class DesktopInfoProvider {
public:
    virtual ~DesktopInfoProvider() = default;
    virtual ActivationPolicy activationPolicyOf(pid_t pid) const = 0;
    virtual std::optional<pid_t> activeWindowPid() const = 0;
    // The class (WM_CLASS's class part) of the active window, when the desktop tells it.
    virtual std::optional<std::string> activeWindowClass() const { return std::nullopt; }
    // A number that changes whenever the active window, its owner or its class may have
    // changed; absent when the provider cannot tell.
    virtual std::optional<std::uint64_t> activeWindowGeneration() const { return std::nullopt; }
    // Registers the one handler to call on every change of the current desktop.
    virtual void onCurrentDesktopChanged(std::function<void()> handler) = 0;
};

// The buses the workspace talks to, asked for when first needed.
struct WorkspaceBuses {
    std::function<QDBusConnection()> session = [] {
        return QDBusConnection::sessionBus();
    };
    std::function<QDBusConnection()> system = [] {
        return QDBusConnection::systemBus();
    };
};

// Running applications from /proc, identified by the bundle their executable lies in, else the
// layout's known names for their executable, else a reverse-DNS name they own on the session
// bus, else their Flatpak id; on a layout of desktop entries also matched to their entry (by
// Flatpak id, executable path, executable name). The file manager and browser through the
// desktop; sleep and wake from logind.
class LinuxWorkspace : public platform::Workspace {
public:
    explicit LinuxWorkspace(WorkspaceBuses buses = {});
    ~LinuxWorkspace() override;
    LinuxWorkspace(const LinuxWorkspace&) = delete;
    LinuxWorkspace& operator=(const LinuxWorkspace&) = delete;

    // Without a provider every application is Prohibited and none is frontmost.
    void setDesktopProvider(std::shared_ptr<DesktopInfoProvider> provider);

    std::vector<RunningApplication> runningApplications() const override;
    std::optional<RunningApplication>
    runningApplicationWithProcessIdentifier(pid_t pid) const override;
    std::optional<RunningApplication> frontmostApplication() const override;
    // Without the session bus's names and the window list's policies.
    std::optional<RunningApplication> frontmostApplicationBundle() const override;
    bool hasFrontmostApplication() const override;
    // From /proc and the desktop alone: no bundle is read and the session bus is not asked.
    std::optional<ActivationPolicy> activationPolicyOfProcess(pid_t pid) const override;
    std::optional<ActivationPolicy>
    activationPolicyOfProcess(pid_t pid, const WindowSnapshot& windows) const override;

    bool openURL(const std::string& url) override;
    void activateFileViewerSelectingURLs(const std::vector<Url>& urls) override;
    // Through xdg-open, whose exit status tells whether a handler took the address.
    void openURLThen(const std::string& url, Shown shown) override;
    // The file manager on the session bus; failing it, the folders that hold the files.
    void activateFileViewerSelectingURLsThen(const std::vector<Url>& urls, Shown shown) override;
    // A desktop entry starts its Exec (field codes expanded) detached, in the entry's Path when
    // it names one; a program file starts as it is; anything else is opened with its handler.
    bool launchApplication(const std::string& path) override;
    // The previewer of the desktop on the session bus (org.gnome.NautilusPreviewer), when one
    // is there.
    bool showPreview(const std::string& path) override;
    // The same previewer, shown only when it answered.
    void showPreviewThen(const std::string& path, Shown shown) override;
    std::optional<std::string> fullPathForApplication(const std::string& name) const override;

    ObserverId addWillSleepObserver(std::function<void()> handler) override;
    ObserverId addDidWakeObserver(std::function<void()> handler) override;
    ObserverId addActiveSpaceDidChangeObserver(std::function<void()> handler) override;
    void removeObserver(ObserverId id) override;

private:
    enum class Event { WillSleep, DidWake, ActiveSpaceChanged };
    struct Observers;

    ObserverId addObserver(Event event, std::function<void()> handler);
    std::optional<RunningApplication> frontmost(bool whole) const;
    void startSleepMonitor();

    WorkspaceBuses buses_;
    std::shared_ptr<DesktopInfoProvider> provider_;
    std::shared_ptr<Observers> observers_;
    // Parent of the bus listeners and pending calls, so none outlives the workspace.
    std::unique_ptr<QObject> context_;
    LogindSleepMonitor* sleepMonitor_ = nullptr;
    std::unique_ptr<EntryIndexCache> entries_;
    // The frontmost application's bundle as last identified, for the active window of that
    // generation and that index of entries.
    struct Frontmost {
        std::uint64_t generation = 0;
        std::shared_ptr<const void> entries;
        std::optional<RunningApplication> application;
    };
    mutable std::mutex frontmostMutex_;
    mutable std::optional<Frontmost> frontmost_;
    mutable std::optional<std::pair<std::weak_ptr<UserDatabase>, std::string>> homeOf_;
};

} // namespace platform::linuxbackend
