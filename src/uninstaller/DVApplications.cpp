#include "uninstaller/DVApplications.h"

#include "cleanup/DVDiskUtility.h"
#include "platform/Platform.h"
#include "platform/SharedInstance.h"
#include "platform/TextCase.h"

#include <algorithm>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Depth-first, in listing order; hidden entries skipped. Links are never entered, so a link
// loop cannot make the scan run forever; a link named "*.app" is still listed.
void scanFolder(const std::string& folder, std::vector<platform::Url>& found) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir)
        return;
    std::vector<std::pair<std::string, unsigned char>> entries;
    while (dirent* entry = ::readdir(dir.get()))
        if (entry->d_name[0] != '.')
            entries.emplace_back(entry->d_name, entry->d_type);
    dir.reset();

    for (const auto& [name, type] : entries) {
        const std::string path = folder + "/" + name;
        bool isRealFolder = type == DT_DIR;
        if (type == DT_UNKNOWN) {
            struct stat st;
            isRealFolder = ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (platform::pathExtension(name) == "app") {
            struct stat st;
            bool isFolder = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            found.push_back(platform::Url::fileURLWithPath(path, isFolder));
        } else if (isRealFolder) {
            scanFolder(path, found);
        }
    }
}

} // namespace

DVApplications::DVApplications() {
    reloadApplications();
}

DVApplications& DVApplications::shared() {
    return platform::SharedInstance<DVApplications>::get();
}

void DVApplications::reloadApplications() {
    std::string folder = platform::Platform::current().locations.applicationsFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // An applications folder that cannot be had leaves the catalogue as it was.
    struct stat st;
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    applicationsSorted.clear();
    scanFolder(folder, applicationsSorted);
    std::vector<std::pair<std::string, platform::Url>> keyed;
    keyed.reserve(applicationsSorted.size());
    for (auto& url : applicationsSorted)
        keyed.emplace_back(platform::lowercased(url.lastPathComponent()), std::move(url));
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
