#pragma once

#include "base/Date.h"

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
};

} // namespace platform
