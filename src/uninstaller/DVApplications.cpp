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
    // Applications that cannot be had leave the catalogue as it was.
    auto found = platform::catalogueApplications(platform::Platform::current().locations,
                                                 DVDiskUtility::shared().homeRelativePath(""));
    if (!found)
        return;
    std::vector<std::pair<std::string, platform::Url>> keyed;
    for (auto& app : *found)
        keyed.emplace_back(platform::lowercased(app.sortName), std::move(app.url));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    applicationsSorted.clear();
    for (auto& [key, url] : keyed)
        applicationsSorted.push_back(std::move(url));
}

void DVApplications::pruneMissingApplications() {
    std::erase_if(applicationsSorted, [](const platform::Url& url) {
        struct stat st;
        return ::stat(url.path().c_str(), &st) != 0;
    });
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
