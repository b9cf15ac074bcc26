#include "platform/x11/X11RawMotion.h"

#include <xcb/xinput.h>

namespace platform::x11 {

std::optional<RawMotionConnection> openRawMotionConnection() {
    auto c = XcbConnection::open();
    if (!c)
        return std::nullopt;
    const xcb_query_extension_reply_t* xi = xcb_get_extension_data(c->get(), &xcb_input_id);
    if (!xi || !xi->present)
        return std::nullopt;
    auto version = c->wait<xcb_input_xi_query_version_reply>(
        c->send(xcb_input_xi_query_version(c->get(), 2, 2)));
    if (!version || version->major_version < 2)
        return std::nullopt;
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } select{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
    xcb_input_xi_select_events(c->get(), c->root(), 1, &select.head);
    xcb_flush(c->get());
    RawMotionConnection opened;
    opened.opcode = xi->major_opcode;
    opened.minorVersion = version->major_version > 2 ? 99 : version->minor_version;
    opened.connection = std::move(c);
    return opened;
}

} // namespace platform::x11
