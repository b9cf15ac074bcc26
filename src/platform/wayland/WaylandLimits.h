#pragma once

#include "platform/DesktopLimits.h"

#include <functional>
#include <memory>

class QObject;

namespace platform::wayland {

class WaylandConnection;

// What a Wayland desktop cannot give the tools, from the globals its compositor advertises. Its
// change handler is told, on the next turn of the event loop, when the connection is lost or the
// compositor takes back a global.
class WaylandLimits : public DesktopLimits {
public:
    // `connection` may be null (no compositor answered). `clipboardReady` tells whether the
    // clipboard backend reads and sets the selection here.
    WaylandLimits(std::shared_ptr<WaylandConnection> connection,
                  std::function<bool()> clipboardReady);
    ~WaylandLimits() override;
    std::string lackFor(DesktopTool tool) const override;
    // Where Qt draws on this compositor too (its wayland platform), only while the compositor of
    // WAYLAND_DISPLAY still takes connections.
    bool canShowWindows() const override;
    void logNotice(const std::string& text) const override;
    // Tells whether the compositor's IPC answers with its window list (sway's or i3's), which
    // places the focus dim's hole and tells the desktop picture.
    void setWindowListReady(std::function<bool()> ready) { windowListReady_ = std::move(ready); }
    // The window list went away (the IPC's compositor closed it): the tools are told.
    void windowListLost() { changed(); }

private:
    void changed();

    std::function<bool()> windowListReady_;
    std::shared_ptr<WaylandConnection> connection_;
    std::function<bool()> clipboardReady_;
    std::shared_ptr<void> observer_;
    // Owns the pending notification: gone with this object.
    std::unique_ptr<QObject> pending_;
};

} // namespace platform::wayland
