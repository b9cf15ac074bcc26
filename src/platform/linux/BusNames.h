#pragma once

#include <QDBusConnection>

#include <map>
#include <string>
#include <sys/types.h>

namespace platform::linuxbackend {

// A well-known bus name that reads as an application identifier: three or more dot-separated,
// non-empty parts, and not the bus daemon's own name.
bool looksLikeApplicationIdentifier(const std::string& busName);

// For each process owning such a name on the bus, the name it is known by (the shortest, then
// the first in order, when it owns several). One ListNames, then the owners' pids asked all at
// once. Empty when the bus is not there.
std::map<pid_t, std::string> applicationNamesByProcess(const QDBusConnection& bus);

} // namespace platform::linuxbackend
