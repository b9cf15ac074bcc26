#include "platform/linux/PosixUserDatabase.h"

#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform::linuxbackend {

std::optional<std::string> PosixUserDatabase::homeDirectoryOfCurrentUser() const {
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
    passwd record{};
    passwd* found = nullptr;
    // Grow the buffer until the record fits; entries with long fields need more than suggested.
    while (true) {
        const int error = getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &found);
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

} // namespace platform::linuxbackend
