#include "platform/x11/X11WindowServer.h"

#include "platform/x11/X11ClientCache.h"
#include "platform/x11/X11Images.h"
#include "platform/x11/X11Stack.h"
#include "platform/x11/X11TurnFacts.h"
#include "platform/x11/XcbConnection.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <unistd.h>
#include <unordered_map>

namespace platform::x11 {

namespace {

bool has(const std::vector<xcb_atom_t>& atoms, xcb_atom_t atom) {
    return atom != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

// The window types and states that decide a layer.
struct LayerAtoms {
    explicit LayerAtoms(XcbConnection& c)
        : desktop(c.atom("_NET_WM_WINDOW_TYPE_DESKTOP")),
          ordinary{c.atom("_NET_WM_WINDOW_TYPE_NORMAL"), c.atom("_NET_WM_WINDOW_TYPE_DIALOG")},
          dock(c.atom("_NET_WM_WINDOW_TYPE_DOCK")),
          popUp{c.atom("_NET_WM_WINDOW_TYPE_MENU"), c.atom("_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"),
                c.atom("_NET_WM_WINDOW_TYPE_POPUP_MENU"),
                c.atom("_NET_WM_WINDOW_TYPE_NOTIFICATION"), c.atom("_NET_WM_WINDOW_TYPE_TOOLTIP")},
          floating{c.atom("_NET_WM_WINDOW_TYPE_UTILITY"), c.atom("_NET_WM_WINDOW_TYPE_TOOLBAR"),
                   c.atom("_NET_WM_WINDOW_TYPE_SPLASH")},
          above(c.atom("_NET_WM_STATE_ABOVE")) {}
    xcb_atom_t desktop;
    std::vector<xcb_atom_t> ordinary;
    xcb_atom_t dock;
    std::vector<xcb_atom_t> popUp;
    std::vector<xcb_atom_t> floating;
    xcb_atom_t above;
};

// The layer of an entry, in the window server's terms: 0 for ordinary windows, higher for
// docks, panels and windows kept above, far below for the desktop.
long layerOf(const LayerAtoms& a, const StackEntry& e) {
    if (has(e.types, a.desktop))
        return X11WindowServer::DesktopLayer;
    if (e.overrideRedirect)
        return X11WindowServer::OverlayLayer;
    // The first type the program named that is known here decides.
    for (xcb_atom_t type : e.types) {
        if (has(a.ordinary, type))
            break;
        if (type == a.dock)
            return X11WindowServer::DockLayer;
        if (has(a.popUp, type))
            return X11WindowServer::PopUpLayer;
        if (has(a.floating, type))
            return X11WindowServer::FloatingLayer;
    }
    if (has(e.states, a.above))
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

// The server's own answer to "which child of the root holds this pixel", which passes over
// windows that take no input there (the program's click-through overlays among them). Absent
// when that answer needs the full walk: one of our own overlays, a 1x1 helper, an input-only
// window.
std::optional<long> topmostAt(XcbConnection& c, std::pair<int, int> pixel) {
    XRect main;
    if (!readTurnFacts([&](const TurnFacts& facts) { main = facts.mainDisplay; }))
        main = mainDisplayRect(c);
    const int x = main.x + pixel.first;
    const int y = main.y + main.height - 1 - pixel.second;
    if (x < -32768 || x > 32767 || y < -32768 || y > 32767)
        return 0;
    auto at = c.wait<xcb_translate_coordinates_reply>(
        c.send(xcb_translate_coordinates(c.get(), c.root(), c.root(), int16_t(x), int16_t(y))));
    if (!at)
        return std::nullopt;
    const xcb_window_t top = at->child;
    if (top == XCB_WINDOW_NONE)
        return 0;
    // A window read in this turn is answered from what was read.
    std::optional<std::optional<long>> known;
    readTurnFacts([&](const TurnFacts& facts) {
        const auto found = facts.tops.find(top);
        if (found == facts.tops.end() || found->second.clients.size() > 1)
            return;
        const TopFacts& t = found->second;
        if (t.width <= 1 || t.height <= 1)
            known = std::optional<long>();
        else if (t.overrideRedirect)
            known = !t.pid || *t.pid == getpid() ? std::optional<long>()
                                                 : std::optional<long>(long(top));
        else if (!t.clients.empty())
            known = std::optional<long>(long(t.clients.front()));
        else if (std::find(facts.clientList.begin(), facts.clientList.end(), top) ==
                 facts.clientList.end())
            known = std::optional<long>();
        else
            known = std::optional<long>(long(top));
    });
    if (known)
        return *known;
    auto attributesCookie = c.send(xcb_get_window_attributes(c.get(), top));
    auto geometryCookie = c.send(xcb_get_geometry(c.get(), top));
    auto clientsCookie = c.send(xcb_get_property(c.get(), 0, c.root(), c.atom("_NET_CLIENT_LIST"),
                                                 XCB_ATOM_WINDOW, 0, 4096));
    auto treeCookie = c.send(xcb_query_tree(c.get(), top));
    auto attributes = c.wait<xcb_get_window_attributes_reply>(attributesCookie);
    auto geometry = c.wait<xcb_get_geometry_reply>(geometryCookie);
    auto clients = c.wait<xcb_get_property_reply>(clientsCookie);
    auto tree = c.wait<xcb_query_tree_reply>(treeCookie);
    if (!attributes || !geometry || !tree || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY ||
        geometry->width <= 1 || geometry->height <= 1)
        return std::nullopt;
    if (attributes->override_redirect) {
        auto pid = windowOwnerPid(c, top);
        if (!pid || *pid == getpid())
            return std::nullopt;
        return static_cast<long>(top);
    }
    // The client of a frame is the child the window manager lists.
    const auto listed = propertyValues32(clients.get());
    const xcb_window_t* kids = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        if (std::find(listed.begin(), listed.end(), kids[i]) != listed.end())
            return static_cast<long>(kids[i]);
    const bool isClient = std::find(listed.begin(), listed.end(), top) != listed.end();
    if (clients && clients->type == XCB_ATOM_WINDOW && !isClient)
        return std::nullopt;
    return static_cast<long>(top);
}

} // namespace

X11WindowServer::X11WindowServer() : connection_(XcbConnection::open()) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!isAvailable() || !connection_->hasResourceExtension() || !app ||
        QThread::currentThread() != app->thread())
        return;
    cache_ = std::make_unique<ClientCache>(*connection_);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_->get()),
                                                  QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        std::lock_guard lock(mutex_);
        cache_->absorbEvents();
        if (xcb_connection_has_error(connection_->get()))
            notifier_->setEnabled(false);
    });
}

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
    StackQuery query;
    query.cache = cache_.get();
    auto stack = readStack(c, query);
    if (!stack)
        return std::nullopt;
    const LayerAtoms atoms(c);
    std::unordered_map<pid_t, std::optional<std::string>> names;
    std::vector<WindowInfo> list;
    list.reserve(stack->entries.size());
    for (const StackEntry& e : stack->entries) {
        WindowInfo info;
        info.layer = layerOf(atoms, e);
        if ((options & WindowListExcludeDesktopElements) && *info.layer == DesktopLayer)
            continue;
        info.number = static_cast<long>(e.client);
        info.name = e.name;
        info.ownerPID = e.pid;
        if (e.pid) {
            auto found = names.find(*e.pid);
            if (found == names.end())
                found = names.emplace(*e.pid, processName(*e.pid)).first;
            info.ownerName = found->second;
        }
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
    // The pixel whose bottom-left corner is the point.
    const std::pair pixel{static_cast<int>(std::floor(point.x)),
                          static_cast<int>(std::floor(point.y))};
    if (belowWindowNumber == 0)
        if (auto found = topmostAt(c, pixel))
            return *found;
    StackQuery query;
    query.details = false;
    // Counting below a window needs its place in the whole stack.
    if (belowWindowNumber == 0)
        query.point = pixel;
    auto stack = readStack(c, query);
    if (!stack)
        return 0;
    const XRect& main = stack->mainDisplay;
    const int x = main.x + pixel.first;
    const int y = main.y + main.height - 1 - pixel.second;
    const pid_t self = getpid();
    bool counting = belowWindowNumber == 0;
    for (const StackEntry& e : stack->entries) {
        if (!counting) {
            counting = static_cast<long>(e.client) == belowWindowNumber ||
                       static_cast<long>(e.frame) == belowWindowNumber;
            continue;
        }
        // The window manager's 1x1 helpers and our own overlays are never the answer.
        if (e.bounds.width <= 1 || e.bounds.height <= 1 || !e.bounds.contains(x, y))
            continue;
        if (e.overrideRedirect && e.pid == self)
            continue;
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
    auto stack = readStack(c);
    if (!stack)
        return std::nullopt;
    const LayerAtoms atoms(c);
    for (const StackEntry& e : stack->entries)
        if (layerOf(atoms, e) == DesktopLayer)
            return drawableImage(
                c, e.client,
                XRect{main.x - e.bounds.x, main.y - e.bounds.y, main.width, main.height});
    return std::nullopt;
}

long X11WindowServer::desktopIconWindowLevel() const {
    return DesktopIconLayer;
}

} // namespace platform::x11
