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
    // Tells whether the compositor's IPC answers with its window list (sway's or i3's), which
    // places the focus dim's hole and tells the desktop picture.
    void setWindowListReady(std::function<bool()> ready) { windowListReady_ = std::move(ready); }

private:
    std::function<bool()> windowListReady_;
    std::shared_ptr<WaylandConnection> connection_;
    std::function<bool()> clipboardReady_;
};

} // namespace platform::wayland
