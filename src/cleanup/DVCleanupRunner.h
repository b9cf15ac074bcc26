#pragma once

#include "layout/CleanupTargets.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The cleaners of the installed system layout, read afresh for the current home folder.
platform::CleanupTable currentCleanupTable();

// The console user's id as the volume steps spell it (that of the first user account when
// unknown).
std::string consoleUserIdText();

// Runs the installed layout's cleaner of that name (the clipboard aside) with the volumes of the
// last refresh; the bytes its removals counted.
std::int64_t runCleaner(const std::string& cleaner);

// What a cleaner did: the bytes its removals counted, and how many of its steps failed (a
// database statement that did not succeed, a database skipped as unsafe to open).
struct CleanerOutcome {
    std::int64_t bytes = 0;
    std::size_t failedSteps = 0;
};
CleanerOutcome runCleanerWithOutcome(const std::string& cleaner);

// Runs the steps of cleaners with the file and shell toolboxes. Removals are final.
// Safe on a worker thread, except clearing the clipboard, which runMainThreadSteps does.
class DVCleanupRunner {
public:
    // The volumes whose per-user Trash the volume steps visit (paths, as last refreshed).
    std::vector<std::string> volumes;
    std::string consoleUserId;
    // Empties the system clipboard; main thread only.
    std::function<void()> clearClipboard;

    // The bytes counted by the removals of every step but the clipboard's.
    std::uint64_t run(const platform::CleanupTarget& target) const;
    // The same, adding the steps that failed to `failedSteps`.
    std::uint64_t run(const platform::CleanupTarget& target, std::size_t& failedSteps) const;
    // Clears the clipboard where the cleaner says so.
    void runMainThreadSteps(const platform::CleanupTarget& target) const;

private:
    std::uint64_t runStep(const platform::CleanupStep& step, std::size_t& failedSteps) const;
    void cleanProfiles(const platform::CleanupStep& step, std::size_t& failedSteps) const;
};
