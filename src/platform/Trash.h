#pragma once

#include <string>

namespace platform {

// The user's Trash, from which the file manager can put every item back.
class Trash {
public:
    virtual ~Trash() = default;
    // Moves the file, folder or link (the link itself) at the absolute path into the Trash.
    // True only when the item is now in a Trash and gone from its place; false leaves it there.
    virtual bool trashItem(const std::string& path) = 0;
};

} // namespace platform
