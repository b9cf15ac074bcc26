#pragma once

#include "platform/Screens.h"

#include <optional>

namespace platform::testing {

// A main display of a fixed size (1280x800 unless changed); `present = false` plays no display.
class FixedScreens : public Screens {
public:
    Size size{1280, 800};
    bool present = true;

    std::optional<Rect> mainDisplayBounds() const override {
        if (!present)
            return std::nullopt;
        return Rect{{0, 0}, size};
    }
    std::optional<Rect> mainScreenFrame() const override { return mainDisplayBounds(); }
};

} // namespace platform::testing
