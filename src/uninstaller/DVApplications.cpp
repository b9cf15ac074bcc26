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
    const bool entries = layout.applicationFormat == platform::ApplicationFormat::DesktopEntries;
    std::string folder = layout.localApplicationsFolder(home);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // An applications folder that cannot be had leaves the catalogue as it was. A user who
    // never installed an entry has no folder of them, yet may have AppImages.
    struct stat st;
    if (!entries && (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
        return;
    if (entries && home.empty())
        return;
    // Bundles sort by file name; entries by the name the row shows.
    std::vector<std::pair<std::string, platform::Url>> keyed;
    if (entries) {
        for (auto& app : platform::userApplicationDescriptions(layout, home)) {
            platform::Url url = platform::Url::fileURLWithPath(app.path, false);
            std::string title = app.displayName.value_or("");
            if (title.empty())
                title = url.deletingPathExtension();
            keyed.emplace_back(platform::lowercased(title), std::move(url));
        }
    } else {
        for (auto& url : platform::userApplications(layout, home)) {
            std::string key = platform::lowercased(url.lastPathComponent());
            keyed.emplace_back(std::move(key), std::move(url));
        }
    }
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
