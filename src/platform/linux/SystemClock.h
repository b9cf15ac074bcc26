#pragma once

#include "platform/Clock.h"

namespace platform::linuxbackend {

// Wall-clock time.
class SystemClock : public platform::Clock {
public:
    Date now() const override;
};

} // namespace platform::linuxbackend
