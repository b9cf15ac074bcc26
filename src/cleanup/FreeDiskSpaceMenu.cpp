#include "app/AppDelegate.h"
#include "cleanup/CleanupFlows.h"
#include "cleanup/DVFreeDiskSpace.h"
#include "platform/Menu.h"
#include "ui/ByteCount.h"
#include "ui/DVDialog.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// One disk-space row: its title, cleaner, confirmation sentence and the label of its result.
struct DiskRow {
    const char* title;
    const char* cleaner;
    std::int64_t (*clean)();
    const char* confirmation;
    const char* label;
};

const std::vector<DiskRow>& diskRows() {
    using D = DVFreeDiskSpace;
    static const std::vector<DiskRow> rows = {
        {"Application Caches", "cleanApplicationCaches", &D::cleanApplicationCaches,
         "Click the Clear button in order to erase unwanted caches from your system.",
         "Application caches"},
        {"Application Logs", "cleanApplicationLogs", &D::cleanApplicationLogs,
         "Click the Clear button in order to erase unwanted logs from your system.",
         "Application logs"},
        {"Partial Downloads", "cleanPartialDownloads", &D::cleanPartialDownloads,
         "Click the Clear button in order to erase partial downloads from your Downloads folder.",
         "Partial downloads"},
        {"Downloads Folder", "cleanDownloadsFolder", &D::cleanDownloadsFolder,
         "Click the Clear button in order to erase Downloads from your system.", "Downloads"},
        {"Xcode Developer Builds", "cleanXcodeDerivedData", &D::cleanXcodeDerivedData,
         "Click the Clear button in order to erase Xcode Developer Builds from your system.",
         "Xcode developer builds"},
        {"Xcode Developer Archives", "cleanXcodeArchives", &D::cleanXcodeArchives,
         "Click the Clear button in order to erase Xcode Developer Archives from your system.",
         "Xcode developer archives"},
        {"Xcode Developer Products", "cleanXcodeProducts", &D::cleanXcodeProducts,
         "Click the Clear button in order to erase Xcode Developer Products from your system.",
         "Xcode developer products"},
        {"Xcode Developer Logs", "cleanXcodeDeviceLogs", &D::cleanXcodeDeviceLogs,
         "Click the Clear button in order to erase Xcode Developer Logs from your system.",
         "Xcode developer logs"},
        {"Crash Reporter Files", "cleanCrashReporterFiles", &D::cleanCrashReporterFiles,
         "Click the Clear button in order to erase Application Crash data from your system.",
         "Application crash data"},
        {"Mail Downloads", "cleanMailDownloads", &D::cleanMailDownloads,
         "Click the Clear button in order to erase Mail downloads from your system.",
         "Mail downloads"},
        {"iOS Software Updates", "cleanIOSSoftwareUpdates", &D::cleanIOSSoftwareUpdates,
         "Click the Clear button in order to erase old iOS software updates from your system.",
         "Old iPod, iPad and iPhone software updates"},
        {"Trash Can", "emptyTrash", &D::emptyTrash,
         "Click the Clear button in order to empty your Trash.", "Trash"},
    };
    return rows;
}

const char* const kNote =
    "\n\nNOTE: This operation may take anywhere between a few seconds to a few minutes depending "
    "on the amount of unneeded data to be cleaned up. Please wait.";

void showNoData() {
    DVDialog::shared().showAlert("", "OK", "No Data", "No data found to delete!");
}

} // namespace

void AppDelegate::buildFreeDiskSpaceMenu() {
    platform::MenuItem heading("Free Disk Space", "", "");
    heading.submenu =
        std::make_shared<platform::Menu>("Free Disk Space", [](platform::Menu& submenu) {
            submenu.addItem(platform::MenuItem("Delete All", "freeDiskSpace:", ""));
            submenu.addItem(platform::MenuItem::separatorItem());
            for (const auto& row : diskRows()) {
                auto& item = submenu.addItem(platform::MenuItem(row.title, "freeDiskSpace:", ""));
                if (!cleanup::isCleanerAvailable(row.cleaner)) {
                    item.enabled = false;
                    item.toolTip = cleanup::kNotAvailableToolTip;
                }
            }
        });
    mainMenu->addItem(std::move(heading));
}

void AppDelegate::freeDiskSpace(platform::MenuItem& sender) {
    if (isCleaningUp)
        return;
    const std::string& title = sender.title;
    if (title == "Delete All") {
        const bool protectedSystem = DVFreeDiskSpace::isIntegrityProtectionEnabled(
            "All Selections Except the Trash Can Will Be Cleaned Up!",
            "The Trash Can will not be cleaned up because System Integrity Protection (SIP) is "
            "enabled on your system.",
            false, true);
        if (!DVFreeDiskSpace::requestCleanupAccess(!protectedSystem))
            return;
        auto [clear, downloads] = DVDialog::shared().showAlertWithSuppression(
            "Cancel", "Clear", "Confirm Cleanup",
            std::string("Click the Clear button in order to erase unneeded data from your "
                        "system.") +
                kNote,
            std::string("Delete contents of Downloads folder"));
        if (!clear)
            return;
        using D = DVFreeDiskSpace;
        isCleaningUp = true;
        const std::int64_t total = cleanup::runWithProgress(title, [&, downloads = downloads] {
            std::int64_t sum = D::cleanApplicationCaches() + D::cleanApplicationLogs();
            if (downloads)
                sum += D::cleanDownloadsFolder();
            sum += D::cleanXcodeDerivedData() + D::cleanXcodeArchives() + D::cleanXcodeProducts() +
                   D::cleanXcodeDeviceLogs() + D::cleanMailDownloads() +
                   D::cleanIOSSoftwareUpdates();
            if (!protectedSystem)
                sum += D::emptyTrash();
            return sum;
        });
        isCleaningUp = false;
        if (total > 0)
            DVDialog::shared().showAlert("", "OK", "Cleanup Successful",
                                         "Unneeded data with a total size of " +
                                             formatByteCount(total) +
                                             " has been successfully cleaned up!");
        else
            showNoData();
        return;
    }
    for (const auto& row : diskRows()) {
        if (title != row.title)
            continue;
        const bool trash = title == "Trash Can";
        if (trash && DVFreeDiskSpace::isIntegrityProtectionEnabled(
                         "'Trash Can' Cannot Be Cleaned Up!",
                         "The 'Trash Can' cannot be cleaned up because System Integrity "
                         "Protection (SIP) is enabled on your system.",
                         true, false))
            return;
        if (!DVFreeDiskSpace::requestCleanupAccess(trash))
            return;
        if (!DVDialog::shared().showAlert("Cancel", "Clear", "Confirm Cleanup",
                                          std::string(row.confirmation) + kNote))
            return;
        isCleaningUp = true;
        const std::int64_t total = cleanup::runWithProgress(title, row.clean);
        isCleaningUp = false;
        if (total > 0)
            DVDialog::shared().showAlert("", "OK", "Cleanup Successful",
                                         std::string(row.label) + " with a total size of " +
                                             formatByteCount(total) +
                                             " have been successfully cleaned up!");
        else
            showNoData();
        return;
    }
}
