#include "base/OpenFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

bool stepByStepOnly = false;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// One step at a time, each relative to the last, none following a link.
int openStepByStep(int anchor, const std::string& relative) {
    int current = ::fcntl(anchor, F_DUPFD_CLOEXEC, 0);
    std::size_t start = 0;
    while (current >= 0 && start < relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string step = relative.substr(start, end - start);
        start = end + 1;
        if (step.empty() || step == ".")
            continue;
        int next = ::openat(current, step.c_str(), kFolderFlags);
        ::close(current);
        current = next;
    }
    return current;
}

bool climbsOut(const std::string& relative) {
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        if (relative.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

OpenFolder::~OpenFolder() {
    if (fd_ >= 0)
        ::close(fd_);
}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

void OpenFolder::setStepByStepForTesting(bool on) {
    stepByStepOnly = on;
}

OpenFolder OpenFolder::atPath(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') // a trailing "/" would follow a link there
        p.pop_back();
    if (p.empty())
        return OpenFolder();
    return OpenFolder(::open(p.c_str(), kFolderFlags));
}

OpenFolder OpenFolder::beneath(const std::string& relative) const {
    if (fd_ < 0 || (!relative.empty() && relative.front() == '/') || climbsOut(relative))
        return OpenFolder();
    // Opened afresh rather than duplicated: a held folder may be a path-only descriptor, and
    // the walks read the folder they get.
    if (relative.empty())
        return OpenFolder(::openat(fd_, ".", kFolderFlags));
#ifdef SYS_openat2
    if (stepByStepOnly)
        return OpenFolder(openStepByStep(fd_, relative));
    open_how how;
    std::memset(&how, 0, sizeof how);
    how.flags = kFolderFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd = ::syscall(SYS_openat2, fd_, relative.c_str(), &how, sizeof how);
    if (fd >= 0 || (errno != ENOSYS && errno != E2BIG && errno != EPERM))
        return OpenFolder(static_cast<int>(fd));
        // Kernels before 5.6 (or a filter that forbids the call): the same walk by hand.
#endif
    return OpenFolder(openStepByStep(fd_, relative));
}

} // namespace platform
