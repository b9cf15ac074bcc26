#pragma once

namespace platform {
class UserDefaults;
}

namespace settings {
// The installed preferences store, or null before a platform with one is installed (every key
// then reads as absent).
const platform::UserDefaults* store();
} // namespace settings
