#pragma once

#include "platform/DesktopLimits.h"

#include <functional>
#include <memory>

namespace platform::wayland {

class WaylandConnection;

// What a Wayland desktop cannot give the tools, from the globals its compositor advertises.
class WaylandLimits : public DesktopLimits {
public:
    // `connection` may be null (no compositor answered). `clipboardReady` tells whether the
    // clipboard backend reads and sets the selection here.
    WaylandLimits(std::shared_ptr<WaylandConnection> connection,
                  std::function<bool()> clipboardReady);
    std::string lackFor(DesktopTool tool) const override;

private:
    std::shared_ptr<WaylandConnection> connection_;
    std::function<bool()> clipboardReady_;
};

} // namespace platform::wayland
