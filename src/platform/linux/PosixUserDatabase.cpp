#include "platform/linux/PosixUserDatabase.h"

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::linuxbackend {

namespace {

std::optional<std::string> lookUpHome(uid_t uid) {
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
    passwd record{};
    passwd* found = nullptr;
    // Grow the buffer until the record fits; entries with long fields need more than suggested.
    while (true) {
        const int error = getpwuid_r(uid, &record, buffer.data(), buffer.size(), &found);
        if (error != ERANGE)
            break;
        if (buffer.size() >= (1u << 20))
            return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
    if (!found || !found->pw_dir || found->pw_dir[0] == '\0')
        return std::nullopt;
    return std::string(found->pw_dir);
}

} // namespace

std::optional<std::string> PosixUserDatabase::homeDirectoryOfCurrentUser() const {
    const uid_t uid = getuid();
    struct stat st {};
    // Without the local file to watch, every question is asked again.
    if (::stat("/etc/passwd", &st) != 0)
        return lookUpHome(uid);
    std::lock_guard lock(mutex_);
    if (kept_ && kept_->uid == uid && kept_->inode == st.st_ino && kept_->size == st.st_size &&
        kept_->modifiedSeconds == st.st_mtim.tv_sec &&
        kept_->modifiedNanoseconds == st.st_mtim.tv_nsec)
        return kept_->home;
    kept_ =
        Kept{uid, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, lookUpHome(uid)};
    return kept_->home;
}

} // namespace platform::linuxbackend
