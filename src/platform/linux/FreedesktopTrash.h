#pragma once

#include "platform/Trash.h"

namespace platform::linuxbackend {

// The freedesktop Trash: the home Trash under the data home ($XDG_DATA_HOME/Trash), and
// <mount>/.Trash-<uid> on other volumes, each item with its .trashinfo so that the file
// manager can put it back. The data home is made first when missing, and an item that did not
// arrive in a Trash with its information file is put back and counts as not moved.
class FreedesktopTrash : public Trash {
public:
    bool trashItem(const std::string& path) override;
};

} // namespace platform::linuxbackend
