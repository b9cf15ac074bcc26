#pragma once

#include <optional>
#include <string>

namespace platform {

// What tells whether a folder changed: its modification time and inode as text. Adding, removing
// or replacing an entry changes a folder's modification time.
struct FolderStamp {
    std::string text;
    // Changed in the last two seconds: within the file system's timestamp granularity, so a
    // further change could leave the stamp as it is.
    bool recentlyChanged = false;
};

// Absent when the folder cannot be read.
std::optional<FolderStamp> folderStamp(const std::string& folder);

} // namespace platform
