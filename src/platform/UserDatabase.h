#pragma once

#include <optional>
#include <string>

namespace platform {

// The user database (getpwuid): the home folder of the process's real user.
class UserDatabase {
public:
    virtual ~UserDatabase() = default;
    // Absent when there is no record or the record has no home directory.
    virtual std::optional<std::string> homeDirectoryOfCurrentUser() const = 0;
};

} // namespace platform
