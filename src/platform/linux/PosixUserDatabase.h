#pragma once

#include "platform/UserDatabase.h"

#include <mutex>
#include <sys/types.h>

namespace platform::linuxbackend {

// The password database entry of the process's real user.
class PosixUserDatabase : public platform::UserDatabase {
public:
    std::optional<std::string> homeDirectoryOfCurrentUser() const override;

private:
    // The last answer, kept while the user and the local password file stay the same: a lookup
    // opens and parses that file (or asks the name service), and the menu asks at every click.
    struct Kept {
        uid_t uid = 0;
        ino_t inode = 0;
        off_t size = -1;
        long long modifiedSeconds = 0;
        long modifiedNanoseconds = 0;
        std::optional<std::string> home;
    };
    mutable std::mutex mutex_;
    mutable std::optional<Kept> kept_;
};

} // namespace platform::linuxbackend
