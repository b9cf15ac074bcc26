#include "platform/x11/X11CompositorWatcher.h"

#include "platform/x11/X11Overlay.h"
#include "platform/x11/XcbConnection.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <xcb/xfixes.h>

#include <string>

namespace platform::x11 {

X11CompositorWatcher& X11CompositorWatcher::shared() {
    static X11CompositorWatcher watcher;
    return watcher;
}

X11CompositorWatcher::X11CompositorWatcher() : connection_(XcbConnection::open()) {
    if (!connection_)
        return;
    XcbConnection& c = *connection_;
    selection_ = c.atom("_NET_WM_CM_S" + std::to_string(c.screenNumber()));
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread() || selection_ == XCB_ATOM_NONE)
        return;
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(c.get(), &xcb_xfixes_id);
    if (!fixes || !fixes->present)
        return;
    auto version = c.wait<xcb_xfixes_query_version_reply>(c.send(
        xcb_xfixes_query_version(c.get(), XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION)));
    if (!version)
        return;
    // Selected before the owner is read, so that no change after the answer goes unseen.
    xcb_xfixes_select_selection_input(c.get(), c.root(), selection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    present_ = platform::x11::hasCompositingManager(c);
    notifier_ =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c.get()), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { read(); });
}

X11CompositorWatcher::~X11CompositorWatcher() = default;

bool X11CompositorWatcher::hasCompositingManager() {
    if (!connection_)
        return false;
    if (!notifier_)
        return platform::x11::hasCompositingManager(*connection_);
    // A change the server has already sent is taken into account before answering.
    read();
    return present_;
}

std::uint64_t X11CompositorWatcher::roundTrips() const {
    return connection_ ? connection_->roundTrips() : 0;
}

void X11CompositorWatcher::onChange(std::function<void()> handler) {
    handlers_.push_back(std::move(handler));
}

void X11CompositorWatcher::read() {
    XcbConnection& c = *connection_;
    const uint8_t base = xcb_get_extension_data(c.get(), &xcb_xfixes_id)->first_event;
    bool seen = false;
    bool present = present_;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c.get())) {
        if ((event->response_type & 0x7F) == base + XCB_XFIXES_SELECTION_NOTIFY) {
            const auto* note = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
            if (note->selection == selection_) {
                present = note->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
                          note->owner != XCB_WINDOW_NONE;
                seen = true;
            }
        }
        std::free(event);
    }
    if (xcb_connection_has_error(c.get()) && notifier_)
        notifier_->setEnabled(false);
    if (!seen || present == present_)
        return;
    present_ = present;
    // A handler may add another.
    const auto handlers = handlers_;
    for (const auto& handler : handlers)
        handler();
}

} // namespace platform::x11
