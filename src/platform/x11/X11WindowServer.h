#pragma once

#include "platform/WindowServer.h"

#include <cstdint>
#include <memory>
#include <mutex>

class QSocketNotifier;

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

private:
    std::unique_ptr<XcbConnection> connection_;
    mutable std::mutex mutex_;
    std::unique_ptr<ClientCache> cache_;
    // Reads the changes reported while nothing asks for the list.
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace platform::x11
