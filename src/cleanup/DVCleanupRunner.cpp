#include "cleanup/DVCleanupRunner.h"

#include "cleanup/DVDiskAccess.h"
#include "cleanup/DVDiskUtility.h"
#include "cleanup/DVShellUtility.h"
#include "platform/Platform.h"

#include <algorithm>

namespace {

std::string replacingUserId(std::string text, const std::string& uid) {
    const std::string marker = "{uid}";
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at))
        text.replace(at, marker.size(), uid);
    return text;
}

} // namespace

platform::CleanupTable currentCleanupTable() {
    const auto& layout = platform::Platform::current().locations;
    // Without a console user the volumes' Trash of the first user account is emptied.
    const std::string uid = layout.consoleUserId ? std::to_string(*layout.consoleUserId) : "501";
    return platform::cleanupTable(layout, DVDiskUtility::shared().realHomeFolder(), uid);
}

std::int64_t runCleaner(const std::string& cleaner) {
    const platform::CleanupTable table = currentCleanupTable();
    DVCleanupRunner runner;
    for (const auto& volume : DVDiskAccess::mountedVolumes())
        runner.volumes.push_back(volume.path());
    runner.consoleUserId = table.consoleUserId;
    return static_cast<std::int64_t>(runner.run(table.target(cleaner)));
}

std::uint64_t DVCleanupRunner::run(const platform::CleanupTarget& target) const {
    std::uint64_t total = 0;
    for (const auto& step : target.steps)
        total += runStep(step);
    return total;
}

void DVCleanupRunner::runMainThreadSteps(const platform::CleanupTarget& target) const {
    for (const auto& step : target.steps)
        if (step.action == platform::CleanupAction::ClearClipboard && clearClipboard)
            clearClipboard();
}

std::uint64_t DVCleanupRunner::runStep(const platform::CleanupStep& step) const {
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
    case A::Command:
        // Fixed text of the program, run in the folder: no outside name is ever part of it.
        if (!step.path.empty())
            shell.runShellCommand(step.text, step.path);
        return 0;
    case A::CommandAnywhere:
        shell.runShellCommand(step.text);
        return 0;
    case A::Profiles: {
        auto entries = disk.contentsOfDirectory(step.path);
        if (!entries)
            return 0;
        for (const auto& name : *entries) {
            if (std::find(step.list.begin(), step.list.end(), platform::pathExtension(name)) ==
                step.list.end())
                continue;
            std::string profile = step.path;
            if (profile.back() != '/')
                profile += '/';
            profile += name;
            // Only a real folder is a profile: a link planted there is never entered.
            if (!disk.isPlainDirectory(profile))
                continue;
            for (const auto& command : step.commands)
                shell.runShellCommand(command, profile);
            for (const auto& removal : step.removals)
                disk.deleteItem(profile + "/" + removal);
        }
        return 0;
    }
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
