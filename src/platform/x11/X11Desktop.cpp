#include "platform/x11/X11Desktop.h"

#include "platform/x11/X11Stack.h"
#include "platform/x11/XcbConnection.h"

#include <xcb/res.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <unistd.h>

namespace platform::x11 {

X11Desktop::X11Desktop() : connection_(XcbConnection::open()) {}

X11Desktop::~X11Desktop() = default;

bool X11Desktop::isAvailable() const {
    return connection_ && !xcb_connection_has_error(connection_->get());
}

std::uint64_t X11Desktop::roundTrips() const {
    std::lock_guard lock(mutex_);
    return (connection_ ? connection_->roundTrips() : 0) + (events_ ? events_->roundTrips() : 0);
}

std::uint64_t X11Desktop::repliesWaited() const {
    std::lock_guard lock(mutex_);
    return (connection_ ? connection_->repliesWaited() : 0) +
           (events_ ? events_->repliesWaited() : 0);
}

std::map<pid_t, ActivationPolicy> X11Desktop::readPolicies() const {
    XcbConnection& c = *connection_;
    c.internAtoms({"_NET_CLIENT_LIST", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                   "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_PID"});
    const bool resource = c.hasResourceExtension();
    auto listCookie = c.send(xcb_get_property(c.get(), 0, c.root(), c.atom("_NET_CLIENT_LIST"),
                                              XCB_ATOM_WINDOW, 0, 4096));
    auto treeCookie = c.send(xcb_query_tree(c.get(), c.root()));
    auto list = c.wait<xcb_get_property_reply>(listCookie);
    auto tree = c.wait<xcb_query_tree_reply>(treeCookie);
    const bool haveList = list && list->type == XCB_ATOM_WINDOW;
    std::vector<uint32_t> clients = propertyValues32(list.get());
    std::vector<xcb_window_t> tops;
    if (tree) {
        const xcb_window_t* k = xcb_query_tree_children(tree.get());
        tops.assign(k, k + xcb_query_tree_children_length(tree.get()));
    }

    // Managed clients say what they are; top-levels (the window manager's frames, menus and
    // other override-redirect windows, or every window without a window manager) whether they
    // show. Without a window manager the top-levels are the clients.
    struct Probe {
        xcb_window_t window;
        bool topLevel;
        xcb_get_window_attributes_cookie_t attributes{};
        xcb_get_property_cookie_t type{}, state{}, netPid{};
    };
    std::vector<Probe> probes;
    std::vector<xcb_window_t> windows;
    auto probe = [&](xcb_window_t w, bool topLevel) {
        Probe p{w, topLevel};
        if (topLevel)
            p.attributes = c.send(xcb_get_window_attributes(c.get(), w));
        if (!topLevel || !haveList) {
            p.type = c.send(xcb_get_property(c.get(), 0, w, c.atom("_NET_WM_WINDOW_TYPE"),
                                             XCB_ATOM_ATOM, 0, 64));
            p.state = c.send(
                xcb_get_property(c.get(), 0, w, c.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64));
        }
        if (!resource)
            p.netPid = c.send(
                xcb_get_property(c.get(), 0, w, c.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1));
        probes.push_back(p);
        windows.push_back(w);
    };
    for (uint32_t client : clients)
        probe(client, false);
    for (xcb_window_t top : tops)
        probe(top, true);
    const std::vector<std::optional<pid_t>> pids = ownerPids(c, windows);

    std::vector<PolicyWindow> seen;
    for (size_t i = 0; i < probes.size(); ++i) {
        Probe& p = probes[i];
        PolicyWindow w;
        w.topLevel = p.topLevel;
        if (p.topLevel) {
            auto a = c.wait<xcb_get_window_attributes_reply>(p.attributes);
            w.viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE &&
                         a->_class != XCB_WINDOW_CLASS_INPUT_ONLY;
            w.overrideRedirect = a && a->override_redirect;
        }
        if (!p.topLevel || !haveList) {
            w.types = propertyValues32(c.wait<xcb_get_property_reply>(p.type).get());
            w.states = propertyValues32(c.wait<xcb_get_property_reply>(p.state).get());
        }
        w.pid = pids[i];
        if (!resource) {
            auto values = propertyValues32(c.wait<xcb_get_property_reply>(p.netPid).get());
            if (!values.empty() && values[0] > 0)
                w.pid = static_cast<pid_t>(values[0]);
        }
        seen.push_back(std::move(w));
    }
    return policiesOf(seen, haveList, c.atom("_NET_WM_WINDOW_TYPE_NORMAL"),
                      c.atom("_NET_WM_STATE_SKIP_TASKBAR"));
}

ActivationPolicy X11Desktop::activationPolicyOf(pid_t pid) const {
    if (!isAvailable() || pid <= 0)
        return ActivationPolicy::Prohibited;
    std::lock_guard lock(mutex_);
    std::map<pid_t, ActivationPolicy> fresh;
    const std::map<pid_t, ActivationPolicy>* policies = nullptr;
    if (policies_) {
        policies = &*policies_;
    } else if (QCoreApplication::instance()) {
        policies_ = readPolicies();
        policies = &*policies_;
        QTimer::singleShot(0, QCoreApplication::instance(), [this, alive = std::weak_ptr(alive_)] {
            if (alive.expired())
                return;
            std::lock_guard l(mutex_);
            policies_.reset();
        });
    } else {
        fresh = readPolicies();
        policies = &fresh;
    }
    auto found = policies->find(pid);
    return found == policies->end() ? ActivationPolicy::Prohibited : found->second;
}

namespace {

// The window the user works in: the window manager's active window, else the input focus.
xcb_window_t activeWindowOf(XcbConnection& c) {
    auto active = c.wait<xcb_get_property_reply>(c.send(xcb_get_property(
        c.get(), 0, c.root(), c.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1)));
    xcb_window_t window = XCB_WINDOW_NONE;
    if (active && active->type == XCB_ATOM_WINDOW) {
        auto values = propertyValues32(active.get());
        if (!values.empty())
            window = values[0];
    } else {
        // No window manager tells: the window with the input focus.
        auto focus = c.wait<xcb_get_input_focus_reply>(c.send(xcb_get_input_focus(c.get())));
        if (focus && focus->focus != XCB_INPUT_FOCUS_POINTER_ROOT && focus->focus != c.root())
            window = focus->focus;
    }
    return window;
}

// WM_CLASS is "instance\0class\0"; the class names the application.
std::optional<std::string> windowClassOf(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 8)
        return std::nullopt;
    const int length = xcb_get_property_value_length(reply);
    const char* value = static_cast<const char*>(xcb_get_property_value(reply));
    if (length <= 0 || !value)
        return std::nullopt;
    const std::string both(value, static_cast<std::size_t>(length));
    const std::size_t split = both.find('\0');
    if (split == std::string::npos)
        return std::nullopt;
    std::string windowClass = both.substr(split + 1);
    if (auto end = windowClass.find('\0'); end != std::string::npos)
        windowClass.resize(end);
    if (windowClass.empty())
        return std::nullopt;
    return windowClass;
}

// The server knows the connection's pid; _NET_WM_PID is only what the client says.
std::optional<pid_t> ownerPidOf(std::optional<pid_t> fromServer,
                                const xcb_get_property_reply_t* netPid) {
    if (fromServer)
        return fromServer;
    auto values = propertyValues32(netPid);
    if (!values.empty() && values[0] > 0)
        return static_cast<pid_t>(values[0]);
    return std::nullopt;
}

} // namespace

bool X11Desktop::drainEvents() const {
    if (!events_)
        return false;
    XcbConnection& e = *events_;
    const xcb_atom_t current = e.atom("_NET_CURRENT_DESKTOP");
    const xcb_atom_t activeAtom = e.atom("_NET_ACTIVE_WINDOW");
    const xcb_atom_t netPid = e.atom("_NET_WM_PID");
    bool changed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(e.get())) {
        switch (event->response_type & 0x7F) {
        case 0: { // an error: the watched window went before it could be watched
            auto* error = reinterpret_cast<xcb_generic_error_t*>(event);
            if (watched_ && error->resource_id == watched_)
                active_.reset();
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            auto* note = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (note->window == e.root()) {
                if (note->atom == current)
                    changed = true;
                else if (note->atom == activeAtom)
                    active_.reset();
            } else if (note->window == watched_ &&
                       (note->atom == XCB_ATOM_WM_CLASS || note->atom == netPid)) {
                active_.reset();
            }
            break;
        }
        default:
            break;
        }
        std::free(event);
    }
    if (xcb_connection_has_error(e.get()))
        active_.reset();
    return changed;
}

std::optional<X11Desktop::ActiveWindow> X11Desktop::readActiveWindow() const {
    // Owner and class in one round trip.
    auto describe = [](XcbConnection& c, xcb_window_t window) {
        ActiveWindow found{window, std::nullopt, std::nullopt};
        if (!window)
            return found;
        auto classCookie = c.send(
            xcb_get_property(c.get(), 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256));
        auto pidCookie = c.send(
            xcb_get_property(c.get(), 0, window, c.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1));
        found.pid = windowOwnerPid(c, window);
        auto netPid = c.wait<xcb_get_property_reply>(pidCookie);
        found.pid = ownerPidOf(found.pid, netPid.get());
        found.windowClass = windowClassOf(c.wait<xcb_get_property_reply>(classCookie).get());
        return found;
    };
    std::optional<ActiveWindow> found;
    if (events_ && !xcb_connection_has_error(events_->get())) {
        // Asked on the event connection, listening to the window before asking it: a change
        // made after these answers arrives there as an event after them.
        XcbConnection& e = *events_;
        auto active = e.wait<xcb_get_property_reply>(e.send(xcb_get_property(
            e.get(), 0, e.root(), e.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1)));
        if (active && active->type == XCB_ATOM_WINDOW) {
            const auto values = propertyValues32(active.get());
            const xcb_window_t window = values.empty() ? xcb_window_t(XCB_WINDOW_NONE) : values[0];
            const uint32_t watch = XCB_EVENT_MASK_PROPERTY_CHANGE, none = 0;
            if (watched_ && watched_ != window)
                xcb_change_window_attributes(e.get(), watched_, XCB_CW_EVENT_MASK, &none);
            if (window)
                xcb_change_window_attributes(e.get(), window, XCB_CW_EVENT_MASK, &watch);
            active_ = describe(e, window);
            // A window's class and owner are set before it is mapped and stay; only a window
            // still without them is listened to (its property changes would wake us at every
            // keystroke otherwise).
            watched_ = window;
            if (window && active_->windowClass && active_->pid) {
                xcb_change_window_attributes(e.get(), window, XCB_CW_EVENT_MASK, &none);
                watched_ = XCB_WINDOW_NONE;
            }
            xcb_flush(e.get());
            ++generation_;
            found = active_;
        }
    }
    // Without a window manager's word (or the event connection) nothing tells when the
    // answer goes stale, so it is not kept.
    if (!found)
        found = describe(*connection_, activeWindowOf(*connection_));
    if (!found->window)
        return std::nullopt;
    return found;
}

std::optional<X11Desktop::ActiveWindow> X11Desktop::activeWindow() const {
    if (!isAvailable())
        return std::nullopt;
    // What the server has already said is heard first, so a kept answer is never stale.
    if (drainEvents() && !desktopChangeHeard_) {
        desktopChangeHeard_ = true;
        QTimer::singleShot(0, QCoreApplication::instance(), [this, alive = std::weak_ptr(alive_)] {
            if (!alive.expired())
                readDesktopEvents();
        });
    }
    if (active_) {
        if (!active_->window)
            return std::nullopt;
        return active_;
    }
    return readActiveWindow();
}

std::optional<pid_t> X11Desktop::activeWindowPid() const {
    std::lock_guard lock(mutex_);
    const auto active = activeWindow();
    return active ? active->pid : std::nullopt;
}

std::optional<std::uint64_t> X11Desktop::activeWindowGeneration() const {
    std::lock_guard lock(mutex_);
    activeWindow();
    if (!active_)
        return std::nullopt;
    return generation_;
}

std::optional<std::string> X11Desktop::activeWindowClass() const {
    std::lock_guard lock(mutex_);
    const auto active = activeWindow();
    return active ? active->windowClass : std::nullopt;
}

void X11Desktop::onCurrentDesktopChanged(std::function<void()> handler) {
    desktopChanged_ = std::move(handler);
    if (events_ || !QCoreApplication::instance())
        return;
    // A private connection: its event mask on the root window is its own.
    events_ = XcbConnection::open();
    if (!events_)
        return;
    events_->internAtoms({"_NET_CURRENT_DESKTOP", "_NET_ACTIVE_WINDOW", "_NET_WM_PID"});
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(events_->get(), events_->root(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(events_->get());
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(events_->get()),
                                                  QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readDesktopEvents(); });
    readDesktopEvents();
}

void X11Desktop::readDesktopEvents() const {
    if (!events_)
        return;
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        changed = drainEvents() || desktopChangeHeard_;
        desktopChangeHeard_ = false;
    }
    if (xcb_connection_has_error(events_->get()))
        notifier_->setEnabled(false);
    if (changed && desktopChanged_)
        desktopChanged_();
}

} // namespace platform::x11
