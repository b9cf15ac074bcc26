#include "platform/x11/X11ScreenSaver.h"

#include "platform/x11/XcbConnection.h"

#include <cstdlib>

namespace platform::x11 {

X11ScreenSaver::X11ScreenSaver(const char* display) : connection_(XcbConnection::open(display)) {}

X11ScreenSaver::~X11ScreenSaver() = default;

bool X11ScreenSaver::isAvailable() const {
    return connection_ && !xcb_connection_has_error(connection_->get());
}

bool X11ScreenSaver::force(bool activate) {
    if (!isAvailable())
        return false;
    // Checked, so a server that refuses is told apart from one that took it.
    const xcb_void_cookie_t cookie = xcb_force_screen_saver_checked(
        connection_->get(), activate ? XCB_SCREEN_SAVER_ACTIVE : XCB_SCREEN_SAVER_RESET);
    xcb_generic_error_t* error = xcb_request_check(connection_->get(), cookie);
    const bool accepted = error == nullptr && !xcb_connection_has_error(connection_->get());
    std::free(error);
    return accepted;
}

std::optional<AssertionId> X11ScreenSaver::createAssertion(const std::string&, int,
                                                           const std::string&) {
    if (!force(false))
        return std::nullopt;
    const AssertionId id = nextId_++;
    if (nextId_ == 0)
        nextId_ = 1;
    return id;
}

bool X11ScreenSaver::startScreenSaver() {
    return force(true);
}

} // namespace platform::x11
