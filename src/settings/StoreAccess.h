#pragma once

namespace platform {
class UserDefaults;
}

namespace settings {
// The installed preferences store: the one way the program reads and writes its preferences.
platform::UserDefaults& store();
} // namespace settings
