#include "app/AppDelegate.h"
#include "cleanup/CleanupFlows.h"
#include "cleanup/DVCleanupRunner.h"
#include "cleanup/DVDiskAccess.h"
#include "cleanup/DVDiskUtility.h"
#include "cleanup/DVFreeDiskSpace.h"
#include "platform/Menu.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "ui/DVDialog.h"

#include <map>
#include <memory>

namespace {

// One privacy row: its cleaners, texts and the application that must not run meanwhile.
struct PrivacyRow {
    std::vector<std::string> cleaners;
    std::string confirmation;
    std::string bundleIdentifier;
    std::string runningMessage;
    std::string runningInformative;
    std::string successMessage;
    std::string successInformative;
};

const char* const kSafe = "Your system is safer now!";
const char* const kPartlyFailed =
    "Some of your private data could not be erased. Please quit the applications concerned "
    "and try again.";
const char* const kSafeLogout =
    "Your system is safer now! However, please logout of your session once after you click OK.";

PrivacyRow browserRow(const std::string& cleaner, const std::string& name,
                      const std::string& identifier) {
    return {{cleaner},
            "Click the Clear button in order to erase " + name +
                " browsing history, cookies, autocomplete history, all open tabs and windows, "
                "favicons etc. from your system.",
            identifier,
            name + " is Running",
            "Please quit " + name + " and try again.",
            "Cleanup successful",
            kSafe};
}

const std::map<std::string, PrivacyRow>& privacyRows() {
    static const std::map<std::string, PrivacyRow> rows = {
        {"Finder",
         {{"clearDownloadHistory"},
          "Click the Clear button in order to erase all of your Download History.",
          "",
          "",
          "",
          "Cleanup successful",
          kSafe}},
        {"Safari", browserRow("clearSafariData", "Safari", "com.apple.Safari")},
        {"Google Chrome", browserRow("clearChromeData", "Google Chrome", "com.google.Chrome")},
        {"Firefox", browserRow("clearFirefoxData", "Firefox", "org.mozilla.firefox")},
        {"Mail",
         {{"clearMailDownloads"},
          "Click the Clear button in order to erase Apple Mail downloads and caches.",
          "",
          "",
          "",
          "Cleanup successful",
          kSafe}},
        {"Preview",
         {{"clearPreviewData"},
          "Click the Clear button in order to erase all private Preview data from your system.",
          "com.apple.Preview",
          "Preview is Running",
          "Please quit Preview and try again.",
          "Cleanup Successful. Logout Required.",
          kSafeLogout}},
        {"QuickTime Player",
         {{"clearQuickTimeData"},
          "Click the Clear button in order to erase all private QuickTime Player data from your "
          "system.",
          "com.apple.QuickTimePlayerX",
          "QuickTime Player is Running",
          "Please quit QuickTime Player and try again.",
          "Cleanup Successful. Logout Required.",
          kSafeLogout}},
        {"Clear All",
         {{"clearClipboard", "clearDownloadHistory", "clearSafariData", "clearChromeData",
           "clearFirefoxData", "clearMailDownloads", "clearPreviewData", "clearQuickTimeData"},
          "Click the Clear button in order to erase all of your private data.",
          "",
          "",
          "",
          "Cleanup successful. Logout Required.",
          kSafeLogout}},
    };
    return rows;
}

// The applications "Clear All" checks first, in order.
const std::vector<std::pair<std::string, std::string>>& clearAllChecks() {
    static const std::vector<std::pair<std::string, std::string>> checks = {
        {"com.apple.Safari", "Safari"},
        {"com.google.Chrome", "Google Chrome"},
        {"org.mozilla.firefox", "Firefox"},
        {"com.apple.Preview", "Preview"},
        {"com.apple.QuickTimePlayerX", "QuickTime Player"},
    };
    return checks;
}

} // namespace

void AppDelegate::buildProtectPrivacyMenu() {
    platform::MenuItem heading("Protect Privacy", "", "");
    heading.submenu =
        std::make_shared<platform::Menu>("Protect Privacy", [this](platform::Menu& submenu) {
            submenu.addItem(platform::MenuItem("Clear All", "protectPrivacy:", ""));
            submenu.addItem(platform::MenuItem::separatorItem());
            const std::pair<const char*, const char*> rows[] = {
                {"Clipboard", "clearClipboard"}, {"Finder", "clearDownloadHistory"},
                {"Safari", "clearSafariData"},   {"Google Chrome", "clearChromeData"},
                {"Firefox", "clearFirefoxData"}, {"Mail", "clearMailDownloads"},
                {"Preview", "clearPreviewData"}, {"QuickTime Player", "clearQuickTimeData"}};
            for (const auto& [title, cleaner] : rows) {
                auto& row = submenu.addItem(platform::MenuItem(title, "protectPrivacy:", ""));
                if (!cleanup::isCleanerAvailable(cleaner)) {
                    row.enabled = false;
                    row.toolTip = cleanup::kNotAvailableToolTip;
                }
                if (std::string_view(title) == "Google Chrome" &&
                    !protectPrivacyModel.isChromePresent)
                    row.enabled = false;
                if (std::string_view(title) == "Firefox" && !protectPrivacyModel.isFirefoxPresent)
                    row.enabled = false;
            }
        });
    heading.submenu->setAutoenablesItems(false);
    mainMenu->addItem(std::move(heading));
}

void AppDelegate::protectPrivacy(platform::MenuItem& sender) {
    if (isCleaningUp)
        return;
    const std::string& title = sender.title;
    if (title == "Clipboard") {
        DVCleanupRunner runner;
        runner.clearClipboard = [this] {
            clearSystemClipboard();
        };
        runner.runMainThreadSteps(currentCleanupTable().target("clearClipboard"));
        runCleaner("clearClipboard");
        DVDialog::shared().showAlert("", "OK", "Cleanup successful", kSafe);
        return;
    }
    const auto& rows = privacyRows();
    auto row = rows.find(title);
    if (row == rows.end())
        return;
    if (title == "Clear All") {
        for (const auto& [identifier, name] : clearAllChecks()) {
            if (isApplicationRunning(identifier)) {
                DVDialog::shared().showAlert("", "OK", name + " is Running",
                                             "Please quit " + name + " and try again.");
                return;
            }
        }
    }
    const PrivacyRow& r = row->second;
    performPrivacyCleanup(r.cleaners, r.confirmation, r.bundleIdentifier, r.runningMessage,
                          r.runningInformative, r.successMessage, r.successInformative, title);
}

void AppDelegate::performPrivacyCleanup(
    const std::vector<std::string>& cleaners, const std::string& confirmation,
    const std::string& bundleIdentifier, const std::string& runningMessage,
    const std::string& runningInformative, const std::string& successMessage,
    const std::string& successInformative, const std::string& title) {
    // With no known home folder there is nothing to grant; the cleaners then find nothing.
    const bool homeKnown = !DVDiskUtility::shared().realHomeFolder().empty();
    DVDiskAccess access;
    access.loadBookmarks();
    if (homeKnown && !access.homeFolderBookmarked &&
        !access.requestHomeFolderAccess("Select Folder", homeFolderPanelMessage(),
                                        cleanupRefusalAlert()))
        return;
    if (!bundleIdentifier.empty() && isApplicationRunning(bundleIdentifier)) {
        DVDialog::shared().showAlert("", "OK", runningMessage, runningInformative);
        return;
    }
    if (!DVDialog::shared().showAlert("Cancel", "Clear", "Confirm Cleanup", confirmation))
        return;
    const platform::CleanupTable table = currentCleanupTable();
    DVCleanupRunner runner;
    runner.clearClipboard = [this] {
        clearSystemClipboard();
    };
    for (const auto& cleaner : cleaners)
        runner.runMainThreadSteps(table.target(cleaner));
    isCleaningUp = true;
    std::size_t failedSteps = 0;
    cleanup::runWithProgress(title, [&] {
        for (const auto& cleaner : cleaners)
            failedSteps += runCleanerWithOutcome(cleaner).failedSteps;
        return std::int64_t(0);
    });
    isCleaningUp = false;
    // A step that did not do its work (a database statement that failed, a database that was
    // not safe to open) must not be reported as a clean system.
    if (failedSteps > 0) {
        DVDialog::shared().showAlert("", "OK", "Cleanup failed", kPartlyFailed);
        return;
    }
    DVDialog::shared().showAlert("", "OK", successMessage, successInformative);
}

void AppDelegate::clearSystemClipboard() {
    platform::Platform::current().pasteboard->clearContents();
}
