#pragma once

// The freedesktop layout below a temporary folder, and the desktop entries tests put there.

#include "layout/SystemLayout.h"
#include "platform/Platform.h"
#include "support/TempDir.h"

#include <map>
#include <memory>
#include <string>

namespace testing_support {

// The text of a desktop entry: its group header and type, then `keys` ("Name=...\nExec=...\n").
std::string desktopEntryText(const std::string& keys, const std::string& type = "Application");

// Writes an entry of that text at `relative` below `dir`; its path.
std::string writeDesktopEntry(const TempDir& dir, const std::string& relative,
                              const std::string& keys, const std::string& type = "Application");

// The freedesktop layout with its system root at <root>/system; `environment` plays the
// process environment it reads (PATH, the XDG variables).
platform::SystemLayout freedesktopLayout(const std::string& root,
                                         std::map<std::string, std::string> environment = {});

// Installs a platform of that layout whose user has the home <root>/home; every other slot
// keeps its do-nothing backend. `root` is best canonical, as the paths the desktop reports are.
std::shared_ptr<platform::Platform>
installFreedesktopRoot(const std::string& root,
                       std::map<std::string, std::string> environment = {});

} // namespace testing_support
