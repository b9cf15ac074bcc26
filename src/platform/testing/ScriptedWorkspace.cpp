#include "platform/testing/ScriptedWorkspace.h"

#include "platform/Platform.h"

#include <sys/stat.h>

namespace platform::testing {

namespace {
bool exists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}
} // namespace

std::vector<RunningApplication> ScriptedWorkspace::runningApplications() const {
    return applications;
}

std::optional<RunningApplication>
ScriptedWorkspace::runningApplicationWithProcessIdentifier(pid_t pid) const {
    for (const auto& app : applications)
        if (app.processIdentifier == pid)
            return app;
    return std::nullopt;
}

std::optional<RunningApplication> ScriptedWorkspace::frontmostApplication() const {
    if (!frontmostIndex || *frontmostIndex >= applications.size())
        return std::nullopt;
    return applications[*frontmostIndex];
}

bool ScriptedWorkspace::openURL(const std::string& url) {
    openedURLs.push_back(url);
    return openURLSucceeds;
}

void ScriptedWorkspace::activateFileViewerSelectingURLs(const std::vector<Url>& urls) {
    revealedURLs.push_back(urls);
}

void ScriptedWorkspace::activateFileViewerSelectingURLsThen(const std::vector<Url>& urls,
                                                            Shown shown) {
    revealedURLs.push_back(urls);
    shown(revealSucceeds);
}

std::optional<std::string>
ScriptedWorkspace::fullPathForApplication(const std::string& name) const {
    if (auto it = applicationPaths.find(name); it != applicationPaths.end())
        return it->second;
    if (name.empty())
        return std::nullopt;
    if (name.front() == '/')
        return exists(name) ? std::optional<std::string>(name) : std::nullopt;
    const std::string& folder = Platform::current().locations.applicationsFolder;
    if (folder.empty())
        return std::nullopt;
    for (const std::string& candidate : {folder + "/" + name, folder + "/" + name + ".app"})
        if (exists(candidate))
            return candidate;
    return std::nullopt;
}

ObserverId ScriptedWorkspace::add(Kind kind, std::function<void()> handler) {
    ObserverId id = nextId_++;
    observers_.push_back({id, kind, std::move(handler)});
    return id;
}

ObserverId ScriptedWorkspace::addWillSleepObserver(std::function<void()> handler) {
    return add(Kind::WillSleep, std::move(handler));
}

ObserverId ScriptedWorkspace::addDidWakeObserver(std::function<void()> handler) {
    return add(Kind::DidWake, std::move(handler));
}

ObserverId ScriptedWorkspace::addActiveSpaceDidChangeObserver(std::function<void()> handler) {
    return add(Kind::ActiveSpaceChanged, std::move(handler));
}

void ScriptedWorkspace::removeObserver(ObserverId id) {
    std::erase_if(observers_, [id](const Observer& o) { return o.id == id; });
}

void ScriptedWorkspace::fire(Kind kind) {
    // Copy first: a handler may add or remove observers.
    std::vector<std::function<void()>> handlers;
    for (const auto& o : observers_)
        if (o.kind == kind)
            handlers.push_back(o.handler);
    for (auto& handler : handlers)
        if (handler)
            handler();
}

void ScriptedWorkspace::fireWillSleep() {
    fire(Kind::WillSleep);
}
void ScriptedWorkspace::fireDidWake() {
    fire(Kind::DidWake);
}
void ScriptedWorkspace::fireActiveSpaceChanged() {
    fire(Kind::ActiveSpaceChanged);
}

std::size_t ScriptedWorkspace::observerCount(Kind kind) const {
    std::size_t n = 0;
    for (const auto& o : observers_)
        if (o.kind == kind)
            ++n;
    return n;
}

} // namespace platform::testing
