#include "platform/x11/X11PointerFollower.h"

#include "platform/x11/XcbConnection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xinput.h>

#include <cstdlib>

namespace platform::x11 {

std::unique_ptr<X11PointerFollower> X11PointerFollower::start() {
    auto c = XcbConnection::open();
    if (!c)
        return nullptr;
    const xcb_query_extension_reply_t* xi = xcb_get_extension_data(c->get(), &xcb_input_id);
    if (!xi || !xi->present)
        return nullptr;
    // From 2.1 on, raw events reach a root listener whatever grabs the pointer.
    auto version = c->wait<xcb_input_xi_query_version_reply>(
        c->send(xcb_input_xi_query_version(c->get(), 2, 2)));
    if (!version || version->major_version < 2 ||
        (version->major_version == 2 && version->minor_version < 1))
        return nullptr;
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0)
        return nullptr;
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } select{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
    xcb_input_xi_select_events(c->get(), c->root(), 1, &select.head);
    xcb_flush(c->get());
    return std::unique_ptr<X11PointerFollower>(
        new X11PointerFollower(std::move(c), xi->major_opcode, wake));
}

X11PointerFollower::X11PointerFollower(std::unique_ptr<XcbConnection> c, std::uint8_t opcode,
                                       int wake)
    : c_(std::move(c)), opcode_(opcode), wake_(wake) {
    thread_ = std::thread([this] { run(); });
}

X11PointerFollower::~X11PointerFollower() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
    thread_.join();
    ::close(wake_);
}

void X11PointerFollower::follow(std::uint32_t window, int dx, int dy) {
    {
        std::lock_guard lock(mutex_);
        if (window == window_ && dx == dx_ && dy == dy_)
            return;
        window_ = window;
        dx_ = dx;
        dy_ = dy;
        changed_ = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
}

bool X11PointerFollower::take(xcb_generic_event_t* event) {
    bool motion = false;
    if ((event->response_type & 0x7F) == XCB_GE_GENERIC) {
        const auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(event);
        motion = ge->extension == opcode_ && ge->event_type == XCB_INPUT_RAW_MOTION;
    }
    std::free(event);
    if (motion)
        rawEvents_.fetch_add(1, std::memory_order_relaxed);
    return motion;
}

void X11PointerFollower::run() {
    xcb_connection_t* c = c_->get();
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {wake_, POLLIN, 0}};
    // Events read from the socket while a reply was awaited wait in xcb's queue, where poll()
    // cannot see them: they are taken before sleeping.
    bool moved = false;
    bool fromQueue = false;
    for (;;) {
        // What arrived together counts as one movement.
        for (xcb_generic_event_t* event = fromQueue ? xcb_poll_for_queued_event(c)
                                                    : xcb_poll_for_event(c);
             event; event = xcb_poll_for_queued_event(c))
            moved = take(event) || moved;
        if (xcb_connection_has_error(c))
            return;
        bool retarget = false;
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            retarget = changed_;
            changed_ = false;
        }
        if (moved || retarget)
            place(retarget);
        moved = false;
        if (xcb_generic_event_t* event = xcb_poll_for_queued_event(c)) {
            moved = take(event);
            fromQueue = true;
            continue;
        }
        fromQueue = false;
        fds[0].revents = fds[1].revents = 0;
        const int ready = ::poll(fds, 2, FallbackInterval);
        if (ready < 0)
            continue; // interrupted
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(wake_, &count, sizeof count);
        }
        if (ready == 0)
            place(false); // the slow look: a warp makes no raw event
    }
}

void X11PointerFollower::place(bool force) {
    std::uint32_t window;
    int dx, dy;
    {
        std::lock_guard lock(mutex_);
        window = window_;
        dx = dx_;
        dy = dy_;
    }
    if (!window) {
        sentWindow_ = 0;
        return;
    }
    xcb_connection_t* c = c_->get();
    auto pointer = c_->wait<xcb_query_pointer_reply>(c_->send(xcb_query_pointer(c, c_->root())));
    if (!pointer)
        return;
    const int x = pointer->root_x + dx;
    const int y = pointer->root_y + dy;
    if (!force && window == sentWindow_ && x == sentX_ && y == sentY_)
        return;
    // Nothing keeps an override-redirect window on top: each move raises it too.
    const uint32_t values[] = {uint32_t(x), uint32_t(y), XCB_STACK_MODE_ABOVE};
    xcb_configure_window(c, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_STACK_MODE,
                         values);
    xcb_flush(c);
    sentWindow_ = window;
    sentX_ = x;
    sentY_ = y;
    moves_.fetch_add(1, std::memory_order_relaxed);
}

} // namespace platform::x11
