#include "cleanup/ApplicationRunning.h"

#include "app/AppDelegate.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

bool isBundleIdentifierRunning(const std::string& bundleIdentifier) {
    if (!platform::Platform::isInstalled() || !platform::Platform::current().workspace)
        return false;
    for (const auto& app : platform::Platform::current().workspace->runningApplications())
        if (app.bundleIdentifier && *app.bundleIdentifier == bundleIdentifier)
            return true;
    return false;
}

bool AppDelegate::isApplicationRunning(const std::string& bundleIdentifier) {
    return isBundleIdentifierRunning(bundleIdentifier);
}
