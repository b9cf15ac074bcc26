#pragma once

#include "platform/WindowServer.h"

#include <cstdint>
#include <memory>
#include <mutex>

class QSocketNotifier;
class QTimer;

namespace platform::x11 {

class ClientCache;
class XcbConnection;

// The window list, window at a point and window pictures of an X server, read through a private
// connection with EWMH and the X-Resource extension. Between calls it keeps only atoms and, while
// an event loop runs, what managed clients say of themselves until they change it.
class X11WindowServer : public platform::WindowServer {
public:
    // Connects to $DISPLAY; without an X server every query answers empty.
    X11WindowServer();
    ~X11WindowServer() override;

    bool isAvailable() const override;
    std::optional<std::vector<WindowInfo>> windowList(unsigned options) const override;
    long windowNumberAtPoint(Point point, long belowWindowNumber) const override;
    std::optional<Image> imageOfWindow(long windowNumber) const override;
    std::optional<Image> desktopBackgroundImage() const override;
    long desktopIconWindowLevel() const override;
    // One reading with what the other queries of a step need. While the root's changes can be
    // watched (an event loop runs), a step with nothing changed since the last one gets that
    // snapshot again without asking the server.
    std::shared_ptr<const WindowSnapshot> snapshot(unsigned options) const override;

    // Replies waited for and round trips made since the connection opened (for measurements).
    std::uint64_t repliesWaited() const;
    std::uint64_t roundTrips() const;

    // Layers of the entries.
    static constexpr long DesktopLayer = -2147483623;
    static constexpr long DesktopIconLayer = DesktopIconWindowLevel;
    static constexpr long FloatingLayer = 3;
    static constexpr long DockLayer = 20;
    static constexpr long PopUpLayer = 101;
    static constexpr long OverlayLayer = 1000;

    struct Connection;

private:
    std::shared_ptr<Connection> shared_;
    // Reads the changes reported while nothing asks for the list. While steps keep asking, the
    // changes wait on the connection for the next step instead of waking the program one by
    // one, and idle_ stops the watching once the steps stop.
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QTimer> idle_;
};

} // namespace platform::x11
