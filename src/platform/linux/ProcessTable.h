#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform::linuxbackend {

// One process of the current user as /proc shows it.
struct ProcessRecord {
    pid_t pid = 0;
    // The kernel's short command name (/proc/<pid>/comm).
    std::string command;
    // Target of /proc/<pid>/exe; empty when it cannot be read.
    std::string executable;
};

// Processes whose real user is the caller's, in ascending pid order. Kernel threads are left
// out; they are nobody's application.
std::vector<ProcessRecord> currentUserProcesses();
std::optional<ProcessRecord> currentUserProcess(pid_t pid);

// The Flatpak application id of a process: the sandbox's .flatpak-info, else its cgroup scope.
std::optional<std::string> flatpakApplicationId(pid_t pid);

// The desktop-file id (without ".desktop") of the application whose launch put the process in
// its systemd unit: "app[-<launcher>]-<id>[@<random>].service" or
// "app[-<launcher>]-<id>-<random>.scope", the id's own dashes escaped as "\x2d".
std::optional<std::string> launchedDesktopId(pid_t pid);
std::optional<std::string> desktopIdFromCgroup(const std::string& cgroupFile);

// Readers of the two sources above, given their text.
std::optional<std::string> flatpakIdFromInfo(const std::string& keyFile);
std::optional<std::string> flatpakIdFromCgroup(const std::string& cgroupFile);

} // namespace platform::linuxbackend
