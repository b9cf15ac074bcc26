#pragma once

#include "platform/Window.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace platform::qtbackend {

// Makes the program's overlay windows: Qt top-level widgets, override-redirect on X11.
class QtWindowFactory : public platform::WindowFactory {
public:
    bool isAvailable() const override;
    std::unique_ptr<Window> createWindow(Rect contentRect, unsigned styleMask, int backing,
                                         bool defer) override;
    std::unique_ptr<Window> createTintWindow(Rect contentRect, unsigned styleMask, int backing,
                                             bool defer) override;
    // Round trips the windows made on Qt's X connection so far (for measurements).
    static std::uint64_t roundTrips();
};

} // namespace platform::qtbackend
