#pragma once

#include "platform/Trash.h"

#include <optional>
#include <string>

namespace platform::linuxbackend {

// The freedesktop Trash: the home Trash under the data home ($XDG_DATA_HOME/Trash) for items
// on its volume, and <top>/.Trash/<uid> or <top>/.Trash-<uid> for items on other volumes, each
// item with its .trashinfo so that the file manager can put it back. The data home and the
// Trash folders are made when missing.
//
// The item's folder and the Trash's folders are opened part by part without following a link
// (only the home folder itself may be one), and everything after happens inside those open
// folders: the information file is made exclusively first, then the item is moved beside it
// with one rename that never replaces anything. A Trash that cannot take the information file
// (read-only, full, a file where a folder should be, a link) leaves the item where it was, and
// the move says so at once.
class FreedesktopTrash : public Trash {
public:
    bool trashItem(const std::string& path) override;

    // A path as the information file's Path key holds it: every byte but the unreserved ones
    // (letters, digits, "-", ".", "_", "~") and the "/" between parts written as "%XX".
    static std::string encodePath(const std::string& path);
    // The path back from a Path value; absent when an escape is broken.
    static std::optional<std::string> decodePath(const std::string& text);
};

} // namespace platform::linuxbackend
