#pragma once

#include "cleanup/DVDiskAccess.h"

#include <cstdint>
#include <string>

// The disk-space cleanup: the access step, the protection check and the cleaners, each
// returning the bytes it counted. No state of its own.
class DVFreeDiskSpace {
public:
    static bool isIntegrityProtectionEnabled(const std::string& message,
                                             const std::string& informativeText, bool alwaysShow,
                                             bool offerSuppression);
    static bool requestCleanupAccess(bool includeVolumes);

    static std::int64_t cleanApplicationCaches();
    static std::int64_t cleanApplicationLogs();
    static std::int64_t cleanPartialDownloads();
    static std::int64_t cleanDownloadsFolder();
    static std::int64_t cleanXcodeDerivedData();
    static std::int64_t cleanXcodeArchives();
    static std::int64_t cleanXcodeProducts();
    static std::int64_t cleanXcodeDeviceLogs();
    static std::int64_t cleanCrashReporterFiles();
    static std::int64_t cleanMailDownloads();
    static std::int64_t cleanIOSSoftwareUpdates();
    static std::int64_t emptyTrash();
};

// The home-folder panel's message and the refusal alert shared by the cleanups.
std::string homeFolderPanelMessage();
const RefusalAlert& cleanupRefusalAlert();
