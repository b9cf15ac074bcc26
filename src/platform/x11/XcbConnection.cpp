#include "platform/x11/XcbConnection.h"

#include "platform/x11/X11Logging.h"

#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/shape.h>

#include <cstring>

namespace platform::x11 {

std::unique_ptr<XcbConnection> XcbConnection::open(const char* display) {
    if (!display)
        display = std::getenv("DISPLAY");
    if (!display || !*display)
        return nullptr;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(display, &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        qCInfo(x11Backend, "no X server at %s", display);
        if (c)
            xcb_disconnect(c);
        return nullptr;
    }
    std::unique_ptr<XcbConnection> result(new XcbConnection(c, screenNumber, true));
    if (!result->screen_)
        return nullptr;
    return result;
}

std::unique_ptr<XcbConnection> XcbConnection::wrap(xcb_connection_t* connection, int screenNumber) {
    if (!connection || xcb_connection_has_error(connection))
        return nullptr;
    std::unique_ptr<XcbConnection> result(new XcbConnection(connection, screenNumber, false));
    if (!result->screen_)
        return nullptr;
    return result;
}

XcbConnection::XcbConnection(xcb_connection_t* connection, int screenNumber, bool owned)
    : connection_(connection), screenNumber_(screenNumber), owned_(owned) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; it.rem; ++i, xcb_screen_next(&it)) {
        if (i == screenNumber) {
            screen_ = it.data;
            break;
        }
    }
}

XcbConnection::~XcbConnection() {
    if (owned_)
        xcb_disconnect(connection_);
}

xcb_atom_t XcbConnection::atom(std::string_view name) {
    {
        std::lock_guard lock(atomsMutex_);
        auto found = atoms_.find(std::string(name));
        if (found != atoms_.end())
            return found->second;
    }
    internAtoms({name});
    std::lock_guard lock(atomsMutex_);
    auto found = atoms_.find(std::string(name));
    return found == atoms_.end() ? xcb_atom_t(XCB_ATOM_NONE) : found->second;
}

void XcbConnection::internAtoms(const std::vector<std::string_view>& names) {
    std::vector<std::pair<std::string, xcb_intern_atom_cookie_t>> cookies;
    {
        std::lock_guard lock(atomsMutex_);
        for (auto name : names) {
            if (atoms_.count(std::string(name)))
                continue;
            cookies.emplace_back(std::string(name),
                                 send(xcb_intern_atom(connection_, 0, name.size(), name.data())));
        }
    }
    for (auto& [name, cookie] : cookies) {
        auto reply = wait<xcb_intern_atom_reply>(cookie);
        // A failed lookup is not remembered, so it is tried again next time.
        if (!reply)
            continue;
        std::lock_guard lock(atomsMutex_);
        atoms_[name] = reply->atom;
    }
}

bool XcbConnection::hasResourceExtension() {
    if (resource_ < 0) {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(connection_, &xcb_res_id);
        resource_ = ext && ext->present ? 1 : 0;
    }
    return resource_ == 1;
}

bool XcbConnection::hasShape() {
    if (shape_ < 0) {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(connection_, &xcb_shape_id);
        shape_ = ext && ext->present ? 1 : 0;
    }
    return shape_ == 1;
}

bool XcbConnection::hasMonitors() {
    if (monitors_ < 0) {
        monitors_ = 0;
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(connection_, &xcb_randr_id);
        if (ext && ext->present) {
            auto version = wait<xcb_randr_query_version_reply>(
                send(xcb_randr_query_version(connection_, 1, 5)));
            if (version && (version->major_version > 1 ||
                            (version->major_version == 1 && version->minor_version >= 5)))
                monitors_ = 1;
        }
    }
    return monitors_ == 1;
}

namespace {
std::string latin1ToUtf8(const char* data, int length) {
    std::string out;
    out.reserve(length);
    for (int i = 0; i < length; ++i) {
        auto ch = static_cast<unsigned char>(data[i]);
        if (ch < 0x80) {
            out.push_back(static_cast<char>(ch));
        } else {
            out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
            out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
        }
    }
    return out;
}
} // namespace

std::string propertyText(const xcb_get_property_reply_t* reply, xcb_atom_t utf8Atom) {
    if (!reply || reply->format != 8)
        return {};
    const char* data = static_cast<const char*>(xcb_get_property_value(reply));
    int length = xcb_get_property_value_length(reply);
    // Some clients include the terminating zero in the value.
    while (length > 0 && data[length - 1] == '\0')
        --length;
    if (reply->type == XCB_ATOM_STRING)
        return latin1ToUtf8(data, length);
    if (reply->type == utf8Atom)
        return std::string(data, length);
    // COMPOUND_TEXT: its ASCII part reads as is; escape sequences are dropped.
    std::string out;
    for (int i = 0; i < length; ++i) {
        auto ch = static_cast<unsigned char>(data[i]);
        if (ch == 0x1B) {
            while (i + 1 < length && !(data[i + 1] >= 0x40 && data[i + 1] <= 0x7E))
                ++i;
            ++i;
            continue;
        }
        if (ch < 0x80)
            out.push_back(static_cast<char>(ch));
    }
    return out;
}

std::vector<std::uint32_t> propertyValues32(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32)
        return {};
    const auto* data = static_cast<const std::uint32_t*>(
        xcb_get_property_value(const_cast<xcb_get_property_reply_t*>(reply)));
    int count = xcb_get_property_value_length(reply) / 4;
    return std::vector<std::uint32_t>(data, data + count);
}

} // namespace platform::x11
