#include "cleanup/DVCleanupRunner.h"

#include "base/OpenFolder.h"
#include "base/PathText.h"
#include "cleanup/DVDiskAccess.h"
#include "cleanup/DVDiskUtility.h"
#include "cleanup/DVShellUtility.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

namespace {

std::string replacingUserId(std::string text, const std::string& uid) {
    const std::string marker = "{uid}";
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at))
        text.replace(at, marker.size(), uid);
    return text;
}

} // namespace

std::string consoleUserIdText() {
    const auto& layout = platform::Platform::current().locations;
    // Without a console user the volumes' Trash of the first user account is emptied.
    return layout.consoleUserId ? std::to_string(*layout.consoleUserId) : "501";
}

platform::CleanupTable currentCleanupTable() {
    const auto& layout = platform::Platform::current().locations;
    return platform::cleanupTable(layout, DVDiskUtility::shared().realHomeFolder(),
                                  consoleUserIdText());
}

std::int64_t runCleaner(const std::string& cleaner) {
    return runCleanerWithOutcome(cleaner).bytes;
}

CleanerOutcome runCleanerWithOutcome(const std::string& cleaner) {
    const platform::CleanupTable table = currentCleanupTable();
    DVCleanupRunner runner;
    for (const auto& volume : DVDiskAccess::mountedVolumes())
        runner.volumes.push_back(volume.path());
    runner.consoleUserId = table.consoleUserId;
    CleanerOutcome outcome;
    outcome.bytes =
        static_cast<std::int64_t>(runner.run(table.target(cleaner), outcome.failedSteps));
    return outcome;
}

std::uint64_t DVCleanupRunner::run(const platform::CleanupTarget& target) const {
    std::size_t failed = 0;
    return run(target, failed);
}

std::uint64_t DVCleanupRunner::run(const platform::CleanupTarget& target,
                                   std::size_t& failedSteps) const {
    std::uint64_t total = 0;
    for (const auto& step : target.steps)
        total += runStep(step, failedSteps);
    return total;
}

void DVCleanupRunner::runMainThreadSteps(const platform::CleanupTarget& target) const {
    for (const auto& step : target.steps)
        if (step.action == platform::CleanupAction::ClearClipboard && clearClipboard)
            clearClipboard();
}

std::uint64_t DVCleanupRunner::runStep(const platform::CleanupStep& step,
                                       std::size_t& failedSteps) const {
    using A = platform::CleanupAction;
    auto& disk = DVDiskUtility::shared();
    auto& shell = DVShellUtility::shared();
    switch (step.action) {
    case A::Remove:
        disk.deleteItem(step.path);
        return 0;
    case A::Empty:
        return disk.deleteContentsOfFolder(step.path);
    case A::Prefix:
        return disk.deleteEntriesWithPrefix(step.path, step.text);
    case A::Contains:
        return disk.deleteEntriesContaining(step.path, step.text);
    case A::Extensions:
        return disk.deleteFilesWithExtensions(step.path, step.list);
    case A::Command: {
        // Fixed text of the program, run in the folder: no outside name is ever part of it. The
        // folder is entered as a removal would reach it; where it is not, there is nothing to
        // clean.
        platform::OpenFolder folder =
            step.path.empty() ? platform::OpenFolder() : disk.openFolder(step.path);
        if (!folder.isOpen())
            return 0;
        bool succeeded = false;
        shell.runShellCommand(step.text, folder, succeeded);
        failedSteps += !succeeded;
        return 0;
    }
    case A::CommandAnywhere:
        shell.runShellCommand(step.text);
        return 0;
    case A::Profiles:
        cleanProfiles(step, failedSteps);
        return 0;
    case A::ClearClipboard:
        return 0;
    case A::VolumeEmpty:
    case A::VolumeRemove: {
        std::uint64_t total = 0;
        const std::string relative = replacingUserId(step.path, consoleUserId);
        for (const auto& volume : volumes) {
            const std::string path = volume + "/" + relative;
            if (step.action == A::VolumeEmpty)
                total += disk.deleteContentsOfFolder(path);
            else
                disk.deleteItem(path);
        }
        return total;
    }
    }
    return 0;
}

namespace {

// A database sqlite3 may open in the profile: a regular file of the profile with no second name
// elsewhere, and so is each companion file it would open beside it. Looked at without opening
// anything (a FIFO would block) and without following a link (which could lead anywhere).
// Absent when there is no database at all.
std::optional<bool> isSafeDatabase(const platform::OpenFolder& profile, const std::string& name) {
    auto plainFile = [&](const std::string& file, bool& present) {
        struct stat st;
        present = ::fstatat(profile.descriptor(), file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!present)
            return errno == ENOENT;
        return S_ISREG(st.st_mode) && st.st_nlink == 1;
    };
    bool present = false;
    if (!plainFile(name, present))
        return false;
    if (!present)
        return std::nullopt;
    for (const char* companion : {"-journal", "-wal", "-shm"}) {
        bool there = false;
        if (!plainFile(name + companion, there))
            return false;
    }
    return true;
}

// The database the profile commands work on: the first file name after "sqlite3 ".
std::string databaseOf(const std::string& command) {
    const std::string tool = "sqlite3 ";
    if (!command.starts_with(tool))
        return {};
    const std::size_t end = command.find(' ', tool.size());
    return command.substr(tool.size(), end == std::string::npos ? end : end - tool.size());
}

} // namespace

void DVCleanupRunner::cleanProfiles(const platform::CleanupStep& step,
                                    std::size_t& failedSteps) const {
    auto& disk = DVDiskUtility::shared();
    auto& shell = DVShellUtility::shared();
    // The profiles folder and each profile are held open from here on: whatever is swapped for
    // a link meanwhile, the commands run and the removals happen in the profile looked at.
    const platform::OpenFolder profiles = disk.openFolder(step.path);
    auto entries = disk.contentsOfDirectory(profiles);
    if (!entries)
        return;
    for (const auto& name : *entries) {
        if (std::find(step.list.begin(), step.list.end(), platform::pathExtension(name)) ==
            step.list.end())
            continue;
        // Only a real folder is a profile: a link planted there is never entered.
        const platform::OpenFolder profile = profiles.beneath(name);
        if (!profile.isOpen())
            continue;
        for (const auto& command : step.commands) {
            const std::string database = databaseOf(command);
            if (!database.empty()) {
                const auto safe = isSafeDatabase(profile, database);
                if (!safe)
                    continue; // no database: nothing to clean, nothing made
                if (!*safe) {
                    ++failedSteps;
                    continue;
                }
            }
            bool succeeded = false;
            shell.runShellCommand(command, profile, succeeded);
            failedSteps += !succeeded;
        }
        for (const auto& removal : step.removals)
            disk.deleteItem(profile, removal);
    }
}
