#include "cleanup/DVProtectPrivacy.h"

#include "base/Url.h"
#include "cleanup/DVCleanupRunner.h"
#include "cleanup/DVDiskUtility.h"
#include "layout/ApplicationEntries.h"
#include "platform/Platform.h"

#include <functional>

namespace {

// Application bundles below a folder at any depth, without entering bundles or hidden entries.
void scanForBundles(const std::string& folder, const std::function<void(const std::string&)>& found,
                    int depth = 0) {
    auto& disk = DVDiskUtility::shared();
    auto names = disk.contentsOfDirectory(folder);
    if (!names || depth > 64)
        return;
    for (const auto& name : *names) {
        if (name.empty() || name.front() == '.')
            continue;
        const std::string path = folder + "/" + name;
        if (platform::pathExtension(name) == "app")
            found(name);
        else if (disk.isPlainDirectory(path))
            scanForBundles(path, found, depth + 1);
    }
}

} // namespace

void DVProtectPrivacy::detectInstalledBrowsers() {
    const auto& locations = platform::Platform::current().locations;
    if (locations.applicationFormat == platform::ApplicationFormat::DesktopEntries) {
        const std::string home = DVDiskUtility::shared().realHomeFolder();
        isFirefoxPresent =
            platform::isKnownApplicationInstalled(locations, "org.mozilla.firefox", home);
        isChromePresent =
            platform::isKnownApplicationInstalled(locations, "com.google.Chrome", home);
        return;
    }
    if (locations.applicationsFolder.empty())
        return;
    auto note = [this](const std::string& name) {
        if (name == "Firefox.app")
            isFirefoxPresent = true;
        else if (name == "Google Chrome.app")
            isChromePresent = true;
    };
    scanForBundles(locations.applicationsFolder, note);
    const std::string homeApplications = locations.resolve(
        locations.homeApplicationsFolder, DVDiskUtility::shared().realHomeFolder());
    if (!homeApplications.empty())
        scanForBundles(homeApplications, note);
}

void DVProtectPrivacy::clearFirefoxData() {
    runCleaner("clearFirefoxData");
}
void DVProtectPrivacy::clearChromeData() {
    runCleaner("clearChromeData");
}
void DVProtectPrivacy::clearSafariData() {
    runCleaner("clearSafariData");
}
void DVProtectPrivacy::clearDownloadHistory() {
    runCleaner("clearDownloadHistory");
}
void DVProtectPrivacy::clearMailDownloads() {
    runCleaner("clearMailDownloads");
}
void DVProtectPrivacy::clearPreviewData() {
    runCleaner("clearPreviewData");
}
void DVProtectPrivacy::clearQuickTimeData() {
    runCleaner("clearQuickTimeData");
}
