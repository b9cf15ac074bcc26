#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::x11 {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
// Every xcb reply is malloc'ed by xcb and freed by its owner.
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

// An X connection with its default screen, interned atoms and a count of the replies waited
// for. Owns the connection when it opened it; wraps Qt's without owning it otherwise.
class XcbConnection {
public:
    // A private connection to the display (default $DISPLAY); null when there is no X server.
    static std::unique_ptr<XcbConnection> open(const char* display = nullptr);
    // Wraps a connection opened elsewhere (Qt's); null when it is null.
    static std::unique_ptr<XcbConnection> wrap(xcb_connection_t* connection, int screenNumber);
    ~XcbConnection();
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    xcb_screen_t* screen() const { return screen_; }
    xcb_window_t root() const { return screen_->root; }
    int screenNumber() const { return screenNumber_; }

    // Atoms never change for the life of a server, so they are the one thing kept.
    xcb_atom_t atom(std::string_view name);
    // Interns several atoms in one round trip.
    void internAtoms(const std::vector<std::string_view>& names);

    // Marks a request as sent, so the next reply waited for counts as a round trip.
    template <class Cookie> Cookie send(Cookie cookie) {
        pending_ = true;
        return cookie;
    }
    // Waits for one reply; counts it, and counts a round trip for the first of a batch.
    template <auto ReplyFn, class Cookie> auto wait(Cookie cookie) {
        using R = std::remove_pointer_t<decltype(ReplyFn(nullptr, cookie, nullptr))>;
        ++replies_;
        if (pending_) {
            ++roundTrips_;
            pending_ = false;
        }
        // An error (a window gone meanwhile) reads as no reply and is not queued as an event.
        xcb_generic_error_t* error = nullptr;
        Reply<R> reply(ReplyFn(connection_, cookie, &error));
        std::free(error);
        return reply;
    }

    // Extension facts do not change while the connection lives.
    bool hasResourceExtension();
    bool hasMonitors(); // RandR 1.5
    bool hasShape();

    std::uint64_t repliesWaited() const { return replies_; }
    std::uint64_t roundTrips() const { return roundTrips_; }

private:
    XcbConnection(xcb_connection_t* connection, int screenNumber, bool owned);

    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    int screenNumber_ = 0;
    bool owned_ = false;
    bool pending_ = false;
    std::uint64_t replies_ = 0;
    std::uint64_t roundTrips_ = 0;
    int resource_ = -1;
    int monitors_ = -1;
    int shape_ = -1;
    std::mutex atomsMutex_;
    std::unordered_map<std::string, xcb_atom_t> atoms_;
};

// The text of a string property (UTF8_STRING, STRING or COMPOUND_TEXT), as UTF-8; Latin-1
// STRING values are converted.
std::string propertyText(const xcb_get_property_reply_t* reply, xcb_atom_t utf8Atom);
// The 32-bit items of a property reply (atoms, windows, cardinals); empty when absent.
std::vector<std::uint32_t> propertyValues32(const xcb_get_property_reply_t* reply);

} // namespace platform::x11
