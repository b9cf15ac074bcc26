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
    // Taken before the reading: a change while it runs is seen at the next prune.
    const std::string stamp =
        entries ? platform::applicationFoldersStamp(layout, home) : std::string();
    // Bundles sort by file name; entries by the name the row shows.
    std::vector<std::pair<std::string, platform::Url>> keyed;
    if (entries) {
        for (auto& app : platform::keptUserApplicationDescriptions(layout, home)) {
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
    checkedStamp_ = stamp;
    applicationsSorted.clear();
    for (auto& [key, url] : keyed)
        applicationsSorted.push_back(std::move(url));
}

void DVApplications::pruneMissingApplications() {
    // Nothing in the folders the entries lie in changed since they were last checked: none of
    // them vanished.
    const auto& layout = platform::Platform::current().locations;
    const std::string stamp =
        layout.applicationFormat == platform::ApplicationFormat::DesktopEntries
            ? platform::applicationFoldersStamp(layout,
                                                DVDiskUtility::shared().homeRelativePath(""))
            : std::string();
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
        names.push_back(description && description->displayName &&
                                !description->displayName->empty()
                            ? *description->displayName
                            : bundles[i].deletingPathExtension());
    }
    return names;
}
