#pragma once

#include <string>

namespace platform::linuxbackend {

// Asks the session bus for busName without queueing. True when this process owns the name now,
// or when there is no session bus to ask (nothing can then tell two instances apart); false when
// another process already owns it.
bool claimSingleInstance(const std::string& busName);

} // namespace platform::linuxbackend
