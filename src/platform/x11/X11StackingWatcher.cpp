#include "platform/x11/X11StackingWatcher.h"

#include "platform/x11/XcbConnection.h"

#include <QSocketNotifier>
#include <QTimer>

namespace platform::x11 {

namespace {
constexpr int OwnChangesPause = 250; // ms
}

X11StackingWatcher::X11StackingWatcher(std::function<bool(unsigned)> isOwn,
                                       std::function<void()> changed)
    : isOwn_(std::move(isOwn)), changed_(std::move(changed)), connection_(XcbConnection::open()) {
    if (!connection_)
        return;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_->get(), connection_->root(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_->get());
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_->get()),
                                                  QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { read(); });
    pause_ = std::make_unique<QTimer>();
    pause_->setSingleShot(true);
    pause_->setInterval(OwnChangesPause);
    QObject::connect(pause_.get(), &QTimer::timeout, [this] {
        notifier_->setEnabled(true);
        read();
    });
}

X11StackingWatcher::~X11StackingWatcher() = default;

void X11StackingWatcher::read() {
    bool changed = false;
    bool own = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_->get())) {
        xcb_window_t window = XCB_WINDOW_NONE;
        switch (event->response_type & 0x7F) {
        case XCB_MAP_NOTIFY:
            window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
            break;
        case XCB_CONFIGURE_NOTIFY: {
            auto* note = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if (note->event == connection_->root())
                window = note->window;
            break;
        }
        case XCB_CIRCULATE_NOTIFY:
            window = reinterpret_cast<xcb_circulate_notify_event_t*>(event)->window;
            break;
        default:
            break;
        }
        if (window != XCB_WINDOW_NONE) {
            if (isOwn_(window))
                own = true;
            else
                changed = true;
        }
        std::free(event);
    }
    if (xcb_connection_has_error(connection_->get())) {
        notifier_->setEnabled(false);
        pause_->stop();
        return;
    }
    if (own && !changed) {
        notifier_->setEnabled(false);
        pause_->start();
    }
    if (changed && changed_)
        changed_();
}

} // namespace platform::x11
