#include "platform/linux/ProcessTable.h"

#include <cctype>

#include "base/PlainFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::linuxbackend {

namespace {

constexpr unsigned long kKernelThreadFlag = 0x00200000; // PF_KTHREAD

// Reads a small regular file whole; absent when it cannot be opened. A process can put anything
// at its .flatpak-info, so a FIFO or a link there must neither block nor lead elsewhere.
std::optional<std::string> readSmallFile(const std::string& path) {
    return readPlainFile(path, 1u << 20, /*followLinks=*/false);
}

// Reads a file of /proc in as few calls as it allows: a short read is its end.
std::optional<std::string> readProcFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string contents;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        contents.append(buffer, static_cast<std::size_t>(n));
        if (static_cast<std::size_t>(n) < sizeof buffer || contents.size() > (1u << 16))
            break;
    }
    ::close(fd);
    return contents;
}

// The value of a "Key:\tvalue" line of /proc/<pid>/status.
std::optional<std::string> statusField(const std::string& status, const std::string& key) {
    const std::string marker = key + ":";
    std::size_t at = 0;
    if (!status.starts_with(marker)) {
        at = status.find("\n" + marker);
        if (at == std::string::npos)
            return std::nullopt;
        ++at;
    }
    at += marker.size();
    const auto end = status.find('\n', at);
    const auto first = status.find_first_not_of(" \t", at);
    if (first == std::string::npos || (end != std::string::npos && first >= end))
        return std::string();
    return status.substr(first, end == std::string::npos ? std::string::npos : end - first);
}

std::optional<uid_t> realUid(const std::string& status) {
    const auto field = statusField(status, "Uid");
    if (!field || field->empty() || (*field)[0] < '0' || (*field)[0] > '9')
        return std::nullopt;
    return static_cast<uid_t>(std::strtoul(field->c_str(), nullptr, 10));
}

// The status file shows the command name with "\n" and "\\" escaped.
std::string unescapedName(const std::string& name) {
    std::string text;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 1 < name.size() && (name[i + 1] == 'n' || name[i + 1] == '\\')) {
            text += name[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            text += name[i];
        }
    }
    return text;
}

struct StatLine {
    std::string command;
    unsigned long flags = 0;
};

// "pid (comm) state ppid pgrp session tty tpgid flags ..."; comm may hold spaces and ")".
std::optional<StatLine> parseStat(const std::string& stat) {
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::nullopt;
    StatLine line;
    line.command = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 1));
    std::string field;
    for (int i = 0; i < 7 && rest >> field; ++i) {
        if (i == 6)
            line.flags = std::strtoul(field.c_str(), nullptr, 10);
    }
    return line;
}

std::string readExecutable(const std::string& procDir) {
    char target[4096];
    const ssize_t n = ::readlink((procDir + "/exe").c_str(), target, sizeof target - 1);
    if (n <= 0)
        return {};
    // A removed or replaced executable reads "<path> (deleted)": its folders still name the bundle.
    return std::string(target, static_cast<std::size_t>(n));
}

std::optional<ProcessRecord> readProcess(pid_t pid, uid_t user) {
    const std::string dir = "/proc/" + std::to_string(pid);
    const auto status = readProcFile(dir + "/status");
    if (!status || realUid(*status) != user)
        return std::nullopt;
    std::string command;
    // Kernels since 6.x say in status whether it is a kernel thread; older ones only in stat.
    if (const auto kthread = statusField(*status, "Kthread")) {
        if (*kthread != "0")
            return std::nullopt;
        command = unescapedName(statusField(*status, "Name").value_or(""));
    } else {
        const auto stat = readProcFile(dir + "/stat");
        const auto line = stat ? parseStat(*stat) : std::nullopt;
        if (!line || (line->flags & kKernelThreadFlag))
            return std::nullopt;
        command = line->command;
    }
    return ProcessRecord{pid, std::move(command), readExecutable(dir)};
}

std::optional<pid_t> pidFromName(const char* name) {
    if (*name < '1' || *name > '9')
        return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(name, &end, 10);
    if (*end != '\0' || value <= 0)
        return std::nullopt;
    return static_cast<pid_t>(value);
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

std::vector<ProcessRecord> currentUserProcesses() {
    std::vector<ProcessRecord> processes;
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc)
        return processes;
    const uid_t user = ::getuid();
    while (const dirent* entry = ::readdir(proc.get())) {
        if (const auto pid = pidFromName(entry->d_name))
            if (auto record = readProcess(*pid, user))
                processes.push_back(std::move(*record));
    }
    std::sort(processes.begin(), processes.end(),
              [](const ProcessRecord& a, const ProcessRecord& b) { return a.pid < b.pid; });
    return processes;
}

std::optional<ProcessRecord> currentUserProcess(pid_t pid) {
    if (pid <= 0)
        return std::nullopt;
    return readProcess(pid, ::getuid());
}

std::optional<std::string> flatpakIdFromInfo(const std::string& keyFile) {
    std::istringstream lines(keyFile);
    std::string line;
    bool inApplication = false;
    while (std::getline(lines, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            inApplication = line == "[Application]";
            continue;
        }
        if (!inApplication)
            continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos || trimmed(line.substr(0, equals)) != "name")
            continue;
        const std::string name = trimmed(line.substr(equals + 1));
        if (!name.empty())
            return name;
    }
    return std::nullopt;
}

std::optional<std::string> flatpakIdFromCgroup(const std::string& cgroupFile) {
    static const std::string prefix = "app-flatpak-";
    static const std::string suffix = ".scope";
    std::istringstream lines(cgroupFile);
    std::string line;
    while (std::getline(lines, line)) {
        // "0::/user.slice/.../app.slice/app-flatpak-org.example.App-12345.scope"
        std::size_t at = line.rfind('/');
        const std::string unit = trimmed(at == std::string::npos ? line : line.substr(at + 1));
        if (!unit.starts_with(prefix) || !unit.ends_with(suffix))
            continue;
        std::string id = unit.substr(prefix.size(), unit.size() - prefix.size() - suffix.size());
        const auto dash = id.rfind('-');
        if (dash == std::string::npos || dash + 1 == id.size() ||
            id.find_first_not_of("0123456789", dash + 1) != std::string::npos)
            continue;
        id.erase(dash);
        if (!id.empty())
            return id;
    }
    return std::nullopt;
}

namespace {

// Undoes systemd's unit-name escaping ("\x2d" for "-").
std::optional<std::string> unescapedUnitPart(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 3 >= text.size() || text[i + 1] != 'x' ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 3])))
            return std::nullopt;
        out.push_back(static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
        i += 3;
    }
    return out;
}

} // namespace

std::optional<std::string> desktopIdFromCgroup(const std::string& cgroupFile) {
    std::istringstream lines(cgroupFile);
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t at = line.rfind('/');
        std::string unit = trimmed(at == std::string::npos ? line : line.substr(at + 1));
        bool scope = unit.ends_with(".scope");
        if (!unit.starts_with("app-") || !(scope || unit.ends_with(".service")))
            continue;
        unit.erase(unit.size() - (scope ? 6 : 8));
        if (!scope)
            unit = unit.substr(0, unit.find('@'));
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (;;) {
            const auto dash = unit.find('-', start);
            parts.push_back(unit.substr(start, dash == std::string::npos ? dash : dash - start));
            if (dash == std::string::npos)
                break;
            start = dash + 1;
        }
        // "app", an optional launcher, the id and, for a scope, a random part.
        if (scope) {
            if (parts.size() < 3 || parts.size() > 4)
                continue;
            parts.pop_back();
        } else if (parts.size() < 2 || parts.size() > 3) {
            continue;
        }
        auto id = unescapedUnitPart(parts.back());
        if (id && !id->empty())
            return id;
    }
    return std::nullopt;
}

std::optional<std::string> launchedDesktopId(pid_t pid) {
    if (const auto cgroup = readSmallFile("/proc/" + std::to_string(pid) + "/cgroup"))
        return desktopIdFromCgroup(*cgroup);
    return std::nullopt;
}

std::optional<std::string> flatpakApplicationId(pid_t pid) {
    const std::string dir = "/proc/" + std::to_string(pid);
    if (const auto info = readSmallFile(dir + "/root/.flatpak-info"))
        if (auto id = flatpakIdFromInfo(*info))
            return id;
    if (const auto cgroup = readSmallFile(dir + "/cgroup"))
        return flatpakIdFromCgroup(*cgroup);
    return std::nullopt;
}

} // namespace platform::linuxbackend
