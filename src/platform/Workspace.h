#pragma once

#include "base/Url.h"
#include "platform/Application.h"

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

class WindowSnapshot;

struct RunningApplication {
    pid_t processIdentifier = 0;
    std::optional<std::string> bundleIdentifier;
    std::optional<Url> bundleURL;
    std::optional<std::string> localizedName;
    // Regular when it shows an ordinary window in the taskbar; the program's own overlays
    // never count.
    ActivationPolicy activationPolicy = ActivationPolicy::Prohibited;
};

// Observer registration token; the observer stays registered for the life of the token owner.
using ObserverId = unsigned long;

class Workspace {
public:
    virtual ~Workspace() = default;

    virtual std::vector<RunningApplication> runningApplications() const = 0;
    virtual std::optional<RunningApplication>
    runningApplicationWithProcessIdentifier(pid_t pid) const = 0;
    // The application that owns the active window.
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    // The same application, told only as far as its process, bundle identifier, bundle URL and
    // name go (the activation policy reads as Prohibited): what deciding about one copy to the
    // clipboard needs. Backends answer it without asking the window list or the session bus.
    virtual std::optional<RunningApplication> frontmostApplicationBundle() const {
        return frontmostApplication();
    }
    // Whether frontmostApplicationBundle() would name an application at all, which does not
    // depend on the installed applications: backends answer it without looking at them.
    virtual bool hasFrontmostApplication() const {
        return frontmostApplicationBundle().has_value();
    }
    // Only the activation policy of a running application; absent when none has that pid.
    // Backends answer it without the costlier parts of identifying the application.
    virtual std::optional<ActivationPolicy> activationPolicyOfProcess(pid_t pid) const {
        const auto application = runningApplicationWithProcessIdentifier(pid);
        if (!application)
            return std::nullopt;
        return application->activationPolicy;
    }
    // The same, with the windows taken from a reading the caller already holds.
    virtual std::optional<ActivationPolicy>
    activationPolicyOfProcess(pid_t pid, const WindowSnapshot& /*windows*/) const {
        return activationPolicyOfProcess(pid);
    }

    virtual bool openURL(const std::string& url) = 0;
    virtual void activateFileViewerSelectingURLs(const std::vector<Url>& urls) = 0;
    // Told once, on the main thread, whether what was asked for was shown: false when nothing
    // on the desktop took it (no browser or handler for the address, no file manager, no
    // previewer), or the one started gave up at once. It may be told before the call returns.
    using Shown = std::function<void(bool shown)>;
    // openURL, telling whether a handler took the address.
    virtual void openURLThen(const std::string& url, Shown shown) { shown(openURL(url)); }
    // activateFileViewerSelectingURLs, telling whether a file manager (or, failing one, a
    // handler of the folders that hold the files) showed them.
    virtual void activateFileViewerSelectingURLsThen(const std::vector<Url>& urls, Shown shown) {
        activateFileViewerSelectingURLs(urls);
        shown(!urls.empty());
    }
    // Starts the application at the path (a bundle, a desktop entry, a program) without files,
    // detached from this process. False when it could not be started.
    virtual bool launchApplication(const std::string& path) {
        return openURL(Url::fileURLWithPath(path).absoluteString());
    }
    // Hands the file to the desktop's previewer; false when there is none to take it.
    virtual bool showPreview(const std::string&) { return false; }
    // showPreview, telling whether the previewer took the file.
    virtual void showPreviewThen(const std::string& path, Shown shown) { shown(showPreview(path)); }
    // The path of the application so named: a bundle path, or a name found in the
    // applications folder. Absent when there is none.
    virtual std::optional<std::string> fullPathForApplication(const std::string& name) const = 0;

    // System notifications, delivered on the main thread.
    virtual ObserverId addWillSleepObserver(std::function<void()> handler) = 0;
    virtual ObserverId addDidWakeObserver(std::function<void()> handler) = 0;
    virtual ObserverId addActiveSpaceDidChangeObserver(std::function<void()> handler) = 0;
    virtual void removeObserver(ObserverId id) = 0;
};

} // namespace platform
