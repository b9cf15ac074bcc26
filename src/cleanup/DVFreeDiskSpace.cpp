#include "cleanup/DVFreeDiskSpace.h"

#include "cleanup/DVCleanupRunner.h"
#include "cleanup/DVDiskAccess.h"
#include "cleanup/DVDiskUtility.h"
#include "cleanup/DVShellUtility.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "settings/PreferenceKeys.h"
#include "settings/StoreAccess.h"
#include "ui/DVDialog.h"

namespace {

const RefusalAlert kCleanupRefused{"Cleanup failed",
                                   "Please grant access for the cleanup to succeed", "OK", ""};

std::string panelMessage(const std::string& what, const std::string& name) {
    return "Please choose " + what + " \"" + name +
           "\" in this panel and click the \"Open\" button.\n(The button will be enabled when you "
           "have selected the correct folder.)";
}

} // namespace

std::string homeFolderPanelMessage() {
    return panelMessage("your home folder",
                        platform::lastPathComponent(DVDiskUtility::shared().realHomeFolder()));
}

const RefusalAlert& cleanupRefusalAlert() {
    return kCleanupRefused;
}

bool DVFreeDiskSpace::isIntegrityProtectionEnabled(const std::string& message,
                                                   const std::string& informativeText,
                                                   bool alwaysShow, bool offerSuppression) {
    const std::string command = currentCleanupTable().integrityStatusCommand;
    if (command.empty())
        return false;
    const std::string home = DVDiskUtility::shared().realHomeFolder();
    auto output = DVShellUtility::shared().runShellCommand(
        command, home.empty() ? std::nullopt : std::optional<std::string>(home));
    if (!output || output->find("enabled") == std::string::npos)
        return false;
    if (!alwaysShow && settings::store().boolForKey(keys::SIPStatusAlertSuppression))
        return true;
    DVDialog::shared().showAlertWithSuppression(
        "", "OK", message, informativeText,
        offerSuppression ? std::optional<std::string>("Do not show again") : std::nullopt);
    return true;
}

bool DVFreeDiskSpace::requestCleanupAccess(bool includeVolumes) {
    DVDiskAccess access;
    access.loadBookmarks();
    // With no known home folder there is nothing to grant: the cleaners then find nothing.
    const bool homeKnown = !DVDiskUtility::shared().realHomeFolder().empty();
    if (homeKnown &&
        !access.requestHomeFolderAccess("Select Folder", homeFolderPanelMessage(), kCleanupRefused))
        return false;
    if (!includeVolumes)
        return true;
    DVDiskAccess::refreshMountedVolumes();
    for (const auto& volume : DVDiskAccess::mountedVolumes()) {
        if (access.hasValidBookmark(volume))
            continue;
        if (!access.requestFolderAccess(
                "Select Folder", panelMessage("the volume labeled", volume.lastPathComponent()),
                kCleanupRefused, volume))
            return false;
    }
    return true;
}

std::int64_t DVFreeDiskSpace::cleanApplicationCaches() {
    return ::runCleaner("cleanApplicationCaches");
}
std::int64_t DVFreeDiskSpace::cleanApplicationLogs() {
    return ::runCleaner("cleanApplicationLogs");
}
std::int64_t DVFreeDiskSpace::cleanPartialDownloads() {
    return ::runCleaner("cleanPartialDownloads");
}
std::int64_t DVFreeDiskSpace::cleanDownloadsFolder() {
    return ::runCleaner("cleanDownloadsFolder");
}
std::int64_t DVFreeDiskSpace::cleanXcodeDerivedData() {
    return ::runCleaner("cleanXcodeDerivedData");
}
std::int64_t DVFreeDiskSpace::cleanXcodeArchives() {
    return ::runCleaner("cleanXcodeArchives");
}
std::int64_t DVFreeDiskSpace::cleanXcodeProducts() {
    return ::runCleaner("cleanXcodeProducts");
}
std::int64_t DVFreeDiskSpace::cleanXcodeDeviceLogs() {
    return ::runCleaner("cleanXcodeDeviceLogs");
}
std::int64_t DVFreeDiskSpace::cleanCrashReporterFiles() {
    return ::runCleaner("cleanCrashReporterFiles");
}
std::int64_t DVFreeDiskSpace::cleanMailDownloads() {
    return ::runCleaner("cleanMailDownloads");
}
std::int64_t DVFreeDiskSpace::cleanIOSSoftwareUpdates() {
    return ::runCleaner("cleanIOSSoftwareUpdates");
}
std::int64_t DVFreeDiskSpace::emptyTrash() {
    return ::runCleaner("emptyTrash");
}
