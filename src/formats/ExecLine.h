#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

class DesktopEntry;

// The command an application entry starts when opened without files: its Exec split into
// arguments, with the field codes expanded ("%i" gives "--icon" and the Icon, "%c" the
// localised Name, "%k" the entry's path, "%%" a "%"; the file and URL codes and the deprecated
// ones give nothing). Absent when there is no Exec or its quoting is broken.
std::optional<std::vector<std::string>> launchArguments(const DesktopEntry& entry,
                                                        const std::string& entryPath);

} // namespace platform
