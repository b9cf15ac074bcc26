#include "app/AppDelegate.h"

#include "platform/Platform.h"
#include "platform/Workspace.h"

// Exact, case-sensitive match on the bundle identifier; applications without one never match.
bool AppDelegate::isApplicationRunning(const std::string& bundleIdentifier) {
    for (const auto& app : platform::Platform::current().workspace->runningApplications())
        if (app.bundleIdentifier && *app.bundleIdentifier == bundleIdentifier)
            return true;
    return false;
}
