#include "uninstaller/BundleInfo.h"

#include "cleanup/DVDiskUtility.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

namespace bundleinfo {

namespace {

std::optional<platform::ApplicationDescription> describeAt(const std::string& path) {
    return platform::describeApplication(platform::Platform::current().locations, path,
                                         DVDiskUtility::shared().homeRelativePath(""));
}

} // namespace

std::optional<platform::ApplicationDescription> describe(const std::string& path) {
    auto description = describeAt(path);
    if (!description)
        return std::nullopt;
    const auto found = platform::Platform::current().workspace->fullPathForApplication(path);
    if (!found) {
        description->identifier.reset();
    } else if (*found != path) {
        const auto other = describeAt(*found);
        description->identifier = other ? other->identifier : std::nullopt;
    }
    return description;
}

} // namespace bundleinfo

namespace {

// One value of the application at the path.
std::optional<std::string>
describedValue(const std::string& path,
               std::optional<std::string> platform::ApplicationDescription::*field) {
    auto description = platform::describeApplication(platform::Platform::current().locations, path,
                                                     DVDiskUtility::shared().homeRelativePath(""));
    if (!description)
        return std::nullopt;
    return (*description).*field;
}

} // namespace

// ---- The bundle readers of the file toolbox

std::optional<std::string>
DVDiskUtility::bundleIdentifierForApplication(const std::string& nameOrPath) const {
    auto path = platform::Platform::current().workspace->fullPathForApplication(nameOrPath);
    return path ? describedValue(*path, &platform::ApplicationDescription::identifier)
                : std::nullopt;
}

std::optional<std::string>
DVDiskUtility::infoPlistDisplayName(const std::string& bundlePath) const {
    return describedValue(bundlePath, &platform::ApplicationDescription::displayName);
}

std::optional<std::string> DVDiskUtility::infoPlistBundleName(const std::string& bundlePath) const {
    return describedValue(bundlePath, &platform::ApplicationDescription::bundleName);
}

std::optional<std::string> DVDiskUtility::infoPlistExecutable(const std::string& bundlePath) const {
    return describedValue(bundlePath, &platform::ApplicationDescription::executableName);
}

std::optional<std::string>
DVDiskUtility::localizedDisplayName(const std::string& bundlePath) const {
    return describedValue(bundlePath, &platform::ApplicationDescription::localizedDisplayName);
}

std::string DVDiskUtility::applicationDisplayName(const platform::Url& bundle) const {
    auto name = localizedDisplayName(bundle.path());
    // An empty name would make an empty menu row.
    if (name && !name->empty())
        return *name;
    return bundle.deletingPathExtension();
}
