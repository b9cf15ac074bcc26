#include "uninstaller/DVApplications.h"

#include "base/SharedInstance.h"
#include "base/TextCase.h"
#include "cleanup/DVDiskUtility.h"
#include "layout/ApplicationEntries.h"
#include "platform/Platform.h"

#include <algorithm>
#include <sys/stat.h>

DVApplications::DVApplications() {
    reloadApplications();
}

DVApplications& DVApplications::shared() {
    return platform::SharedInstance<DVApplications>::get();
}

void DVApplications::reloadApplications() {
    const auto& layout = platform::Platform::current().locations;
    const std::string home = DVDiskUtility::shared().homeRelativePath("");
    // Taken before the reading: a change while it runs is seen at the next prune.
    const std::string stamp = platform::applicationFoldersStamp(layout, home);
    // Applications that cannot be had leave the catalogue as it was.
    auto found = platform::catalogueApplications(layout, home);
    if (!found)
        return;
    std::vector<std::pair<std::string, platform::Url>> keyed;
    for (auto& app : *found)
        keyed.emplace_back(platform::lowercased(app.sortName), std::move(app.url));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    checkedStamp_ = stamp;
    applicationsSorted.clear();
    for (auto& [key, url] : keyed)
        applicationsSorted.push_back(std::move(url));
}

void DVApplications::pruneMissingApplications() {
    // Nothing in the folders the entries lie in changed since they were last checked: none of
    // them vanished.
    const std::string stamp = platform::applicationFoldersStamp(
        platform::Platform::current().locations, DVDiskUtility::shared().homeRelativePath(""));
    if (!stamp.empty() && stamp == checkedStamp_)
        return;
    std::erase_if(applicationsSorted, [](const platform::Url& url) {
        struct stat st;
        return ::stat(url.path().c_str(), &st) != 0;
    });
    checkedStamp_ = stamp;
}

std::optional<std::string>
DVApplications::bundleIdentifierForApplication(const std::string& nameOrPath) {
    return DVDiskUtility::shared().bundleIdentifierForApplication(nameOrPath);
}

std::optional<std::string> DVApplications::infoPlistDisplayName(const std::string& bundlePath) {
    return DVDiskUtility::shared().infoPlistDisplayName(bundlePath);
}

std::optional<std::string> DVApplications::infoPlistBundleName(const std::string& bundlePath) {
    return DVDiskUtility::shared().infoPlistBundleName(bundlePath);
}

std::optional<std::string> DVApplications::infoPlistExecutable(const std::string& bundlePath) {
    return DVDiskUtility::shared().infoPlistExecutable(bundlePath);
}

std::string DVApplications::applicationDisplayName(const platform::Url& bundle) {
    return DVDiskUtility::shared().applicationDisplayName(bundle);
}

std::vector<std::string>
DVApplications::applicationDisplayNames(const std::vector<platform::Url>& bundles) {
    std::vector<std::string> names;
    names.reserve(bundles.size());
    const auto& layout = platform::Platform::current().locations;
    if (layout.applicationFormat != platform::ApplicationFormat::DesktopEntries) {
        for (const auto& bundle : bundles)
            names.push_back(applicationDisplayName(bundle));
        return names;
    }
    // The entries' names as applicationDisplayName reads them, the folders looked at once.
    std::vector<std::string> paths;
    paths.reserve(bundles.size());
    for (const auto& bundle : bundles)
        paths.push_back(bundle.path());
    const auto described = platform::keptDesktopApplications(
        layout, paths, DVDiskUtility::shared().homeRelativePath(""));
    for (std::size_t i = 0; i < bundles.size(); ++i) {
        const auto& description = described[i];
        names.push_back(description && description->localizedDisplayName &&
                                !description->localizedDisplayName->empty()
                            ? *description->localizedDisplayName
                            : bundles[i].deletingPathExtension());
    }
    return names;
}
