#pragma once

#include "base/Geometry.h"

#include <optional>

namespace platform {

class Screens {
public:
    virtual ~Screens() = default;
    // The main display's bounds in global coordinates; absent when there is no display.
    virtual std::optional<Rect> mainDisplayBounds() const = 0;
    // The main screen's frame (the same display, as the window system sees it).
    virtual std::optional<Rect> mainScreenFrame() const = 0;
};

} // namespace platform
