#pragma once

#include "platform/Screens.h"

namespace platform::qtbackend {

// The primary screen, in the program's coordinates: its own origin is (0, 0).
class QtScreens : public Screens {
public:
    std::optional<Rect> mainDisplayBounds() const override;
    std::optional<Rect> mainScreenFrame() const override;
};

} // namespace platform::qtbackend
