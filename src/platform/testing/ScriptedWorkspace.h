#pragma once

#include "platform/Workspace.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::testing {

// A workspace played by the test: the running applications and the frontmost one are set
// directly, every opened URL and revealed file is recorded, and the system notifications are
// fired on demand.
class ScriptedWorkspace : public Workspace {
public:
    std::vector<RunningApplication> applications;
    // Index into applications of the frontmost one; none when absent or out of range.
    std::optional<std::size_t> frontmostIndex;
    // Answers of fullPathForApplication by name, consulted before the file system.
    std::map<std::string, std::string> applicationPaths;
    // What openURL answers.
    bool openURLSucceeds = true;
    // Whether a file manager shows revealed files.
    bool revealSucceeds = true;

    std::vector<std::string> openedURLs;
    std::vector<std::vector<Url>> revealedURLs;

    std::vector<RunningApplication> runningApplications() const override;
    std::optional<RunningApplication>
    runningApplicationWithProcessIdentifier(pid_t pid) const override;
    std::optional<RunningApplication> frontmostApplication() const override;

    bool openURL(const std::string& url) override;
    void activateFileViewerSelectingURLs(const std::vector<Url>& urls) override;
    void activateFileViewerSelectingURLsThen(const std::vector<Url>& urls, Shown shown) override;
    // A mapped name; else an existing absolute path; else "<name>" or "<name>.app" in the
    // installed platform's applications folder when it exists there.
    std::optional<std::string> fullPathForApplication(const std::string& name) const override;

    ObserverId addWillSleepObserver(std::function<void()> handler) override;
    ObserverId addDidWakeObserver(std::function<void()> handler) override;
    ObserverId addActiveSpaceDidChangeObserver(std::function<void()> handler) override;
    void removeObserver(ObserverId id) override;

    // Call every registered observer of that kind, in registration order.
    void fireWillSleep();
    void fireDidWake();
    void fireActiveSpaceChanged();

    enum class Kind { WillSleep, DidWake, ActiveSpaceChanged };
    // Registered observers of one kind (removed ones not counted).
    std::size_t observerCount(Kind kind) const;

private:
    struct Observer {
        ObserverId id;
        Kind kind;
        std::function<void()> handler;
    };
    ObserverId add(Kind kind, std::function<void()> handler);
    void fire(Kind kind);

    std::vector<Observer> observers_;
    ObserverId nextId_ = 1;
};

} // namespace platform::testing
