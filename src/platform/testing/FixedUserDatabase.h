#pragma once

#include "platform/UserDatabase.h"

#include <optional>
#include <string>

namespace platform::testing {

// A user database with one settable answer: the home folder, or none (a user without a record).
class FixedUserDatabase : public UserDatabase {
public:
    FixedUserDatabase() = default;
    explicit FixedUserDatabase(std::optional<std::string> home) : home(std::move(home)) {}

    std::optional<std::string> home;

    std::optional<std::string> homeDirectoryOfCurrentUser() const override { return home; }
};

} // namespace platform::testing
