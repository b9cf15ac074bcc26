#include "platform/x11/X11WindowServer.h"

#include "platform/x11/X11ClientCache.h"
#include "platform/x11/X11Images.h"
#include "platform/x11/X11Stack.h"
#include "platform/x11/XcbConnection.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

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
// window. A reading of the same step answers for the windows it read.
// The question to the server, sent; absent for a pixel outside what X coordinates can name.
std::optional<xcb_translate_coordinates_cookie_t>
askTopmost(XcbConnection& c, std::pair<int, int> pixel, const XRect& main) {
    const int x = main.x + pixel.first;
    const int y = main.y + main.height - 1 - pixel.second;
    if (x < -32768 || x > 32767 || y < -32768 || y > 32767)
        return std::nullopt;
    return c.send(xcb_translate_coordinates(c.get(), c.root(), c.root(), int16_t(x), int16_t(y)));
}

std::optional<long> topmostFrom(XcbConnection& c,
                                std::optional<xcb_translate_coordinates_cookie_t> asked,
                                const StackFacts* facts) {
    if (!asked)
        return 0;
    auto at = c.wait<xcb_translate_coordinates_reply>(*asked);
    if (!at)
        return std::nullopt;
    const xcb_window_t top = at->child;
    if (top == XCB_WINDOW_NONE)
        return 0;
    if (facts) {
        const auto found = facts->tops.find(top);
        if (found != facts->tops.end() && found->second.clients.size() <= 1) {
            const TopFacts& t = found->second;
            if (t.width <= 1 || t.height <= 1)
                return std::nullopt;
            if (t.overrideRedirect)
                return !t.pid || *t.pid == getpid() ? std::nullopt : std::optional<long>(top);
            if (!t.clients.empty())
                return long(t.clients.front());
            const auto& list = facts->clientList;
            if (std::find(list.begin(), list.end(), top) == list.end())
                return std::nullopt;
            return long(top);
        }
    }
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

std::optional<long> topmostAt(XcbConnection& c, std::pair<int, int> pixel, const XRect& main,
                              const StackFacts* facts) {
    return topmostFrom(c, askTopmost(c, pixel, main), facts);
}

// The pixel whose bottom-left corner is the point.
std::pair<int, int> pixelOf(Point point) {
    return {static_cast<int>(std::floor(point.x)), static_cast<int>(std::floor(point.y))};
}

// The topmost window at a pixel other than our own overlays and 1x1 helpers, from the stack.
long walkAt(XcbConnection& c, std::pair<int, int> pixel, long belowWindowNumber) {
    // Counting below a window needs its place in the whole stack.
    auto stack = belowWindowNumber == 0 ? readStackAt(c, pixel) : readStackOutline(c);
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
        if (e.bounds.width <= 1 || e.bounds.height <= 1 || !e.bounds.contains(x, y))
            continue;
        if (e.overrideRedirect && e.pid == self)
            continue;
        return static_cast<long>(e.client);
    }
    return 0;
}

std::vector<WindowInfo> listOf(XcbConnection& c, const Stack& stack, unsigned options) {
    const LayerAtoms atoms(c);
    std::unordered_map<pid_t, std::optional<std::string>> names;
    std::vector<WindowInfo> list;
    list.reserve(stack.entries.size());
    for (const StackEntry& e : stack.entries) {
        WindowInfo info;
        info.layer = layerOf(atoms, e);
        if ((options & WindowListExcludeDesktopElements) &&
            *info.layer == X11WindowServer::DesktopLayer)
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
        info.bounds = toGlobal(e.bounds, stack.mainDisplay);
        list.push_back(std::move(info));
    }
    return list;
}

} // namespace

// Takes a move or restack reported by the server into a stack read before it; false when the
// window it went above is not in the stack (the stack must then be read again).
bool moveInStack(Stack& stack, const xcb_configure_notify_event_t& note) {
    auto& entries = stack.entries; // front to back
    auto at = std::find_if(entries.begin(), entries.end(),
                           [&](const StackEntry& e) { return e.frame == note.window; });
    if (at == entries.end())
        return true;
    StackEntry moved = std::move(*at);
    entries.erase(at);
    const int border = note.border_width;
    moved.bounds = XRect{note.x, note.y, note.width + 2 * border, note.height + 2 * border};
    if (stack.facts) {
        stack.facts->tops[moved.frame].width = note.width;
        stack.facts->tops[moved.frame].height = note.height;
    }
    if (note.above_sibling == XCB_WINDOW_NONE) {
        entries.push_back(std::move(moved)); // at the bottom
        return true;
    }
    auto below = std::find_if(entries.begin(), entries.end(),
                              [&](const StackEntry& e) { return e.frame == note.above_sibling; });
    if (below == entries.end())
        return false;
    entries.insert(below, std::move(moved));
    return true;
}

// Snapshots stop being kept this long after the last one was asked for.
constexpr std::chrono::seconds IdleWatch{3};

// The private connection and what is kept on it between calls.
struct X11WindowServer::Connection {
    std::unique_ptr<XcbConnection> x;
    std::mutex mutex;
    std::unique_ptr<ClientCache> cache;
    // Root events are selected and read as they come: only then can a reading be reused. They
    // are selected while snapshots are taken, so that nothing wakes the program otherwise.
    bool canWatch = false;
    bool watching = false;
    std::chrono::steady_clock::time_point lastAsked;
    bool changed = true;
    std::shared_ptr<const WindowSnapshot> last;
    unsigned lastOptions = 0;
    // The program's own overlays as the last reading found them: their moves change no answer.
    std::unordered_set<xcb_window_t> own;
    // The stack as last read, kept in step with the moves and restacks reported since, and the
    // moves of other windows not yet taken into a snapshot.
    std::optional<Stack> model;
    std::vector<xcb_configure_notify_event_t> moves;
    // Root properties that say nothing a snapshot answers.
    std::unordered_set<xcb_atom_t> quietRootProperties;

    // Called for every event read on the connection.
    void noteEvent(const xcb_generic_event_t& event);
    void watch(bool on) {
        if (on == watching)
            return;
        watching = on;
        changed = true;
        model.reset();
        last.reset();
        moves.clear();
        if (!canWatch && on)
            return;
        // Whatever can change a step's answer: top-levels shown, hidden, moved or restacked,
        // the root's properties (the active window), the screen's size.
        const uint32_t mask = on ? XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                                       XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                       XCB_EVENT_MASK_PROPERTY_CHANGE
                                 : 0;
        xcb_change_window_attributes(x->get(), x->root(), XCB_CW_EVENT_MASK, &mask);
        xcb_flush(x->get());
    }
    void absorbEvents() {
        if (cache)
            cache->absorbEvents();
    }
};

void X11WindowServer::Connection::noteEvent(const xcb_generic_event_t& event) {
    xcb_window_t window = XCB_WINDOW_NONE;
    switch (event.response_type & 0x7F) {
    case XCB_PROPERTY_NOTIFY: {
        // The root's (active window, client lists, desktops) and the clients' watched ones
        // (names, types, states: the full-screen state among them).
        const auto& note = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (note.window == x->root() ? !quietRootProperties.count(note.atom)
                                     : cache && cache->isWatched(note.atom))
            changed = true;
        return;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto& note = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        // The root itself: the screen changed size.
        if (note.window == x->root() || !model) {
            changed = true;
            return;
        }
        if (own.count(note.window)) {
            moveInStack(*model, note);
            return;
        }
        for (const StackEntry& e : model->entries)
            if (e.frame == note.window) {
                moves.push_back(note);
                return;
            }
        // A top-level not shown: its moves change no answer.
        return;
    }
    case XCB_MAP_NOTIFY:
        window = reinterpret_cast<const xcb_map_notify_event_t&>(event).window;
        break;
    case XCB_UNMAP_NOTIFY:
        window = reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window;
        break;
    case XCB_CIRCULATE_NOTIFY:
        window = reinterpret_cast<const xcb_circulate_notify_event_t&>(event).window;
        break;
    case XCB_DESTROY_NOTIFY:
        window = reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
        break;
    case XCB_REPARENT_NOTIFY:
        window = reinterpret_cast<const xcb_reparent_notify_event_t&>(event).window;
        break;
    case XCB_CREATE_NOTIFY:
        return; // shown only once mapped
    default:
        return;
    }
    if (!own.count(window))
        changed = true;
}

// What one reading tells: the list, and the facts for the step's other queries.
class X11WindowSnapshot : public WindowSnapshot {
public:
    X11WindowSnapshot(std::shared_ptr<X11WindowServer::Connection> connection, Stack stack,
                      unsigned options)
        : connection_(std::move(connection)), stack_(std::move(stack)) {
        list_ = listOf(*connection_->x, stack_, options);
    }
    const std::optional<std::vector<WindowInfo>>& windowList() const override { return list_; }
    long windowNumberAtPoint(Point point) const override {
        const auto pixel = pixelOf(point);
        // Asked again only after a change, which makes a new snapshot.
        if (auto found = atPoints_.find(pixel); found != atPoints_.end())
            return found->second;
        std::lock_guard lock(connection_->mutex);
        XcbConnection& c = *connection_->x;
        long answer = 0;
        if (auto found =
                topmostAt(c, pixel, stack_.mainDisplay, stack_.facts ? &*stack_.facts : nullptr))
            answer = *found;
        else
            answer = walkAt(c, pixel, 0);
        atPoints_[pixel] = answer;
        return answer;
    }
    // The server's answers for all the points in one round trip.
    std::vector<long> windowNumbersAtPoints(const std::vector<Point>& points) const override {
        std::vector<std::pair<int, int>> asked;
        for (Point point : points)
            if (!atPoints_.count(pixelOf(point)))
                asked.push_back(pixelOf(point));
        if (!asked.empty()) {
            std::lock_guard lock(connection_->mutex);
            XcbConnection& c = *connection_->x;
            std::vector<std::optional<xcb_translate_coordinates_cookie_t>> cookies;
            for (auto pixel : asked)
                cookies.push_back(askTopmost(c, pixel, stack_.mainDisplay));
            for (size_t i = 0; i < asked.size(); ++i) {
                auto found = topmostFrom(c, cookies[i], stack_.facts ? &*stack_.facts : nullptr);
                atPoints_[asked[i]] = found ? *found : walkAt(c, asked[i], 0);
            }
        }
        std::vector<long> answers;
        for (Point point : points)
            answers.push_back(atPoints_.at(pixelOf(point)));
        return answers;
    }
    std::optional<ActivationPolicy> activationPolicyOf(pid_t pid) const override {
        if (!stack_.facts || pid <= 0)
            return std::nullopt;
        const auto found = stack_.facts->policies.find(pid);
        return found == stack_.facts->policies.end() ? ActivationPolicy::Prohibited : found->second;
    }
    long containerOf(long windowNumber) const override {
        if (!stack_.facts)
            return 0;
        const auto found = stack_.facts->topLevelOf.find(xcb_window_t(windowNumber));
        return found == stack_.facts->topLevelOf.end() ? 0 : long(found->second);
    }
    const Stack& stack() const { return stack_; }

private:
    std::shared_ptr<X11WindowServer::Connection> connection_;
    Stack stack_;
    std::optional<std::vector<WindowInfo>> list_;
    mutable std::map<std::pair<int, int>, long> atPoints_;
};

X11WindowServer::X11WindowServer() : shared_(std::make_shared<Connection>()) {
    shared_->x = XcbConnection::open();
    QCoreApplication* app = QCoreApplication::instance();
    if (!isAvailable() || !shared_->x->hasResourceExtension() || !app ||
        QThread::currentThread() != app->thread())
        return;
    XcbConnection& c = *shared_->x;
    shared_->cache = std::make_unique<ClientCache>(c);
    // The active window and the window manager's own stacking list: the stack itself and its
    // events tell the same.
    c.internAtoms({"_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST_STACKING"});
    shared_->quietRootProperties = {c.atom("_NET_ACTIVE_WINDOW"),
                                    c.atom("_NET_CLIENT_LIST_STACKING")};
    std::weak_ptr<Connection> weak = shared_;
    shared_->cache->onEvent = [weak](const xcb_generic_event_t& event) {
        if (auto connection = weak.lock())
            connection->noteEvent(event);
    };
    shared_->canWatch = true;
    notifier_ =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c.get()), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        std::lock_guard lock(shared_->mutex);
        Connection& s = *shared_;
        s.absorbEvents();
        if (xcb_connection_has_error(s.x->get())) {
            notifier_->setEnabled(false);
            s.canWatch = false;
            s.watch(false);
        } else if (s.watching && std::chrono::steady_clock::now() - s.lastAsked > IdleWatch) {
            // Nobody takes snapshots any more (focus mode is off): stop hearing of every change.
            s.watch(false);
        }
    });
    idle_ = std::make_unique<QTimer>();
    idle_->setSingleShot(true);
    idle_->setInterval(IdleWatch);
    QObject::connect(idle_.get(), &QTimer::timeout, [this] {
        std::lock_guard lock(shared_->mutex);
        shared_->absorbEvents();
        shared_->watch(false);
        notifier_->setEnabled(!xcb_connection_has_error(shared_->x->get()));
    });
}

X11WindowServer::~X11WindowServer() = default;

bool X11WindowServer::isAvailable() const {
    return shared_->x && !xcb_connection_has_error(shared_->x->get());
}

std::uint64_t X11WindowServer::repliesWaited() const {
    return shared_->x ? shared_->x->repliesWaited() : 0;
}

std::uint64_t X11WindowServer::roundTrips() const {
    return shared_->x ? shared_->x->roundTrips() : 0;
}

std::optional<std::vector<WindowInfo>> X11WindowServer::windowList(unsigned options) const {
    if (!isAvailable())
        return std::nullopt;
    std::lock_guard lock(shared_->mutex);
    XcbConnection& c = *shared_->x;
    internLayerAtoms(c);
    auto stack = readStack(c, shared_->cache.get());
    if (!stack)
        return std::nullopt;
    return listOf(c, *stack, options);
}

std::shared_ptr<const WindowSnapshot> X11WindowServer::snapshot(unsigned options) const {
    if (!isAvailable())
        return WindowServer::snapshot(options);
    std::lock_guard lock(shared_->mutex);
    Connection& s = *shared_;
    s.absorbEvents();
    s.lastAsked = std::chrono::steady_clock::now();
    if (s.canWatch) {
        s.watch(true);
        if (idle_ && QThread::currentThread() == idle_->thread()) {
            notifier_->setEnabled(false);
            idle_->start();
        }
    }
    if (s.watching && !s.changed && s.model && s.last && s.lastOptions == options) {
        if (s.moves.empty())
            return s.last;
        // Only moves and restacks of shown windows: the stack read before, brought up to date.
        bool placed = true;
        for (const auto& move : s.moves)
            placed = placed && moveInStack(*s.model, move);
        s.moves.clear();
        if (placed) {
            auto made = std::make_shared<X11WindowSnapshot>(shared_, *s.model, options);
            s.last = made;
            return made;
        }
    }
    // Changes seen from here on belong to the next snapshot.
    s.changed = false;
    s.moves.clear();
    XcbConnection& c = *s.x;
    internLayerAtoms(c);
    auto stack = readStackWithFacts(c, s.cache.get());
    if (!stack) {
        s.changed = true;
        s.last.reset();
        s.model.reset();
        return WindowServer::snapshot(options);
    }
    s.own.clear();
    if (stack->facts)
        for (const auto& [window, top] : stack->facts->tops)
            if (top.overrideRedirect && top.pid == getpid())
                s.own.insert(window);
    s.model = *stack;
    auto made = std::make_shared<X11WindowSnapshot>(shared_, std::move(*stack), options);
    s.last = made;
    s.lastOptions = options;
    return made;
}

long X11WindowServer::windowNumberAtPoint(Point point, long belowWindowNumber) const {
    if (!isAvailable())
        return 0;
    std::lock_guard lock(shared_->mutex);
    XcbConnection& c = *shared_->x;
    const auto pixel = pixelOf(point);
    if (belowWindowNumber == 0)
        if (auto found = topmostAt(c, pixel, mainDisplayRect(c), nullptr))
            return *found;
    return walkAt(c, pixel, belowWindowNumber);
}

std::optional<Image> X11WindowServer::imageOfWindow(long windowNumber) const {
    if (!isAvailable() || windowNumber <= 0)
        return std::nullopt;
    std::lock_guard lock(shared_->mutex);
    return drawableImage(*shared_->x, static_cast<xcb_drawable_t>(windowNumber), std::nullopt);
}

std::optional<Image> X11WindowServer::desktopBackgroundImage() const {
    if (!isAvailable())
        return std::nullopt;
    std::lock_guard lock(shared_->mutex);
    XcbConnection& c = *shared_->x;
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
