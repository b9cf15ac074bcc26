#pragma once

#include <string>

namespace platform {
class UserDefaults;
}

namespace settings {
// The installed preferences store: the one way the program reads and writes its preferences.
platform::UserDefaults& store();

// Stored values the features read and write by key; a missing or wrong-typed value reads false.
bool storedBool(const std::string& key);
void storeBool(bool value, const std::string& key);
void storeString(const std::string& value, const std::string& key);
} // namespace settings
