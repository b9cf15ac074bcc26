#include "platform/x11/X11WindowServer.h"

#include "platform/x11/X11Images.h"
#include "platform/x11/X11Stack.h"
#include "platform/x11/XcbConnection.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <unistd.h>

namespace platform::x11 {

namespace {

bool has(const std::vector<xcb_atom_t>& atoms, xcb_atom_t atom) {
    return atom != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

// The layer of an entry, in the window server's terms: 0 for ordinary windows, higher for
// docks, panels and windows kept above, far below for the desktop.
long layerOf(XcbConnection& c, const StackEntry& e) {
    if (has(e.types, c.atom("_NET_WM_WINDOW_TYPE_DESKTOP")))
        return X11WindowServer::DesktopLayer;
    if (e.overrideRedirect)
        return X11WindowServer::OverlayLayer;
    // The first type the program named that is known here decides.
    for (xcb_atom_t type : e.types) {
        if (type == c.atom("_NET_WM_WINDOW_TYPE_NORMAL") ||
            type == c.atom("_NET_WM_WINDOW_TYPE_DIALOG"))
            break;
        if (type == c.atom("_NET_WM_WINDOW_TYPE_DOCK"))
            return X11WindowServer::DockLayer;
        if (type == c.atom("_NET_WM_WINDOW_TYPE_MENU") ||
            type == c.atom("_NET_WM_WINDOW_TYPE_DROPDOWN_MENU") ||
            type == c.atom("_NET_WM_WINDOW_TYPE_POPUP_MENU") ||
            type == c.atom("_NET_WM_WINDOW_TYPE_NOTIFICATION") ||
            type == c.atom("_NET_WM_WINDOW_TYPE_TOOLTIP"))
            return X11WindowServer::PopUpLayer;
        if (type == c.atom("_NET_WM_WINDOW_TYPE_UTILITY") ||
            type == c.atom("_NET_WM_WINDOW_TYPE_TOOLBAR") ||
            type == c.atom("_NET_WM_WINDOW_TYPE_SPLASH"))
            return X11WindowServer::FloatingLayer;
    }
    if (has(e.states, c.atom("_NET_WM_STATE_ABOVE")))
        return X11WindowServer::FloatingLayer;
    return 0;
}

std::optional<std::string> processName(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (!in || !std::getline(in, name))
        return std::nullopt;
    return name;
}

// Global coordinates put the origin at the bottom left of the main display, y up.
Rect toGlobal(const XRect& r, const XRect& main) {
    return Rect{{double(r.x - main.x), double(main.y + main.height - (r.y + r.height))},
                {double(r.width), double(r.height)}};
}

void internLayerAtoms(XcbConnection& c) {
    c.internAtoms({"_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_NORMAL",
                   "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_DOCK",
                   "_NET_WM_WINDOW_TYPE_MENU", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
                   "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_NOTIFICATION",
                   "_NET_WM_WINDOW_TYPE_TOOLTIP", "_NET_WM_WINDOW_TYPE_UTILITY",
                   "_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_SPLASH",
                   "_NET_WM_STATE_ABOVE"});
}

} // namespace

X11WindowServer::X11WindowServer() : connection_(XcbConnection::open()) {}

X11WindowServer::~X11WindowServer() = default;

bool X11WindowServer::isAvailable() const {
    return connection_ && !xcb_connection_has_error(connection_->get());
}

std::uint64_t X11WindowServer::repliesWaited() const {
    return connection_ ? connection_->repliesWaited() : 0;
}

std::uint64_t X11WindowServer::roundTrips() const {
    return connection_ ? connection_->roundTrips() : 0;
}

std::optional<std::vector<WindowInfo>> X11WindowServer::windowList(unsigned options) const {
    if (!isAvailable())
        return std::nullopt;
    std::lock_guard lock(mutex_);
    XcbConnection& c = *connection_;
    internLayerAtoms(c);
    auto stack = readStack(c, StackDetail::Full);
    if (!stack)
        return std::nullopt;
    std::vector<WindowInfo> list;
    list.reserve(stack->entries.size());
    for (const StackEntry& e : stack->entries) {
        WindowInfo info;
        info.layer = layerOf(c, e);
        if ((options & WindowListExcludeDesktopElements) && *info.layer == DesktopLayer)
            continue;
        info.number = static_cast<long>(e.client);
        info.name = e.name;
        info.ownerPID = e.pid;
        if (e.pid)
            info.ownerName = processName(*e.pid);
        info.bounds = toGlobal(e.bounds, stack->mainDisplay);
        list.push_back(std::move(info));
    }
    return list;
}

long X11WindowServer::windowNumberAtPoint(Point point, long belowWindowNumber) const {
    if (!isAvailable())
        return 0;
    std::lock_guard lock(mutex_);
    XcbConnection& c = *connection_;
    auto stack = readStack(c, StackDetail::OwnersOnly);
    if (!stack)
        return 0;
    const XRect& main = stack->mainDisplay;
    // Back to X coordinates: the pixel whose bottom-left corner is the point.
    const int x = main.x + static_cast<int>(std::floor(point.x));
    const int y = main.y + main.height - 1 - static_cast<int>(std::floor(point.y));
    const pid_t self = getpid();
    bool counting = belowWindowNumber == 0;
    for (const StackEntry& e : stack->entries) {
        if (!counting) {
            counting = static_cast<long>(e.client) == belowWindowNumber ||
                       static_cast<long>(e.frame) == belowWindowNumber;
            continue;
        }
        // The window manager's 1x1 helpers and our own overlays are never the answer.
        if (e.bounds.width <= 1 || e.bounds.height <= 1)
            continue;
        if (e.overrideRedirect && e.pid == self)
            continue;
        if (e.bounds.contains(x, y))
            return static_cast<long>(e.client);
    }
    return 0;
}

std::optional<Image> X11WindowServer::imageOfWindow(long windowNumber) const {
    if (!isAvailable() || windowNumber <= 0)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    return drawableImage(*connection_, static_cast<xcb_drawable_t>(windowNumber), std::nullopt);
}

std::optional<Image> X11WindowServer::desktopBackgroundImage() const {
    if (!isAvailable())
        return std::nullopt;
    std::lock_guard lock(mutex_);
    XcbConnection& c = *connection_;
    const XRect main = mainDisplayRect(c);
    // A desktop that sets a wallpaper publishes its pixmap on the root window.
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
        auto reply = c.wait<xcb_get_property_reply>(
            c.send(xcb_get_property(c.get(), 0, c.root(), c.atom(name), XCB_ATOM_PIXMAP, 0, 1)));
        auto values = propertyValues32(reply.get());
        if (!values.empty() && values[0] != 0)
            if (auto image = drawableImage(c, values[0], main))
                return image;
    }
    internLayerAtoms(c);
    auto stack = readStack(c, StackDetail::Full);
    if (!stack)
        return std::nullopt;
    for (const StackEntry& e : stack->entries)
        if (layerOf(c, e) == DesktopLayer)
            return drawableImage(
                c, e.client,
                XRect{main.x - e.bounds.x, main.y - e.bounds.y, main.width, main.height});
    return std::nullopt;
}

long X11WindowServer::desktopIconWindowLevel() const {
    return DesktopIconLayer;
}

} // namespace platform::x11
