#pragma once

#include "platform/UserDatabase.h"

namespace platform::linuxbackend {

// The password database entry of the process's real user.
class PosixUserDatabase : public platform::UserDatabase {
public:
    std::optional<std::string> homeDirectoryOfCurrentUser() const override;
};

} // namespace platform::linuxbackend
