// A hostile owner of the clipboard for the X11 clipboard tests: a bare xcb client that answers
// for UTF8_STRING with a text of SIZE bytes "z", sent in pieces of PIECE bytes each DELAY ms after
// the requestor asks for it ("pieces"), or at once ("forms"), and lists FORMS made-up forms named
// PREFIX<n> besides it in its answer to TARGETS. Other modes:
//   "list-pieces"  the answer to TARGETS in pieces, the text at once
//   "any-delete"   the text in pieces, each sent when any property of the requestor is deleted
//   "list-only"    TARGETS answered, the text never
//   "list-exit"    TARGETS answered, then the owner exits when asked for the text
// Prints "READY" once it holds the clipboard and "PIECES <n>" after each piece sent; serves until
// its parent ends.
//   tolvane_test_hostile_owner MODE SIZE PIECE DELAY FORMS PREFIX   (PREFIX "-": none)
#include "support/ParentDeath.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

struct Hostility {
    std::string mode;
    std::size_t size = 0, piece = 0, forms = 0;
    int pieceDelayMs = 0;
    std::string formsPrefix;
};

struct Child {
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
    xcb_atom_t clipboard = 0, targets = 0, utf8 = 0, incr = 0;
    std::vector<xcb_atom_t> extra;
    Hostility h;
    std::string text;
    long pieces = 0;

    xcb_atom_t intern(const std::string& name) {
        auto* reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : 0;
        std::free(reply);
        return atom;
    }
    void notify(const xcb_selection_request_event_t& r, xcb_atom_t property) {
        xcb_selection_notify_event_t n{};
        n.response_type = XCB_SELECTION_NOTIFY;
        n.time = r.time;
        n.requestor = r.requestor;
        n.selection = r.selection;
        n.target = r.target;
        n.property = property;
        xcb_send_event(c, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<char*>(&n));
    }
};

// A transfer in pieces under way: the requestor's deletion of the property asks for the next.
struct Transfer {
    xcb_window_t requestor = 0;
    xcb_atom_t property = 0;
    std::size_t sent = 0;
    bool done = false;
    bool wanted = false;
    Clock::time_point due;
    // What is sent, as which type in which format.
    std::string data;
    xcb_atom_t type = 0;
    uint8_t format = 8;
};

} // namespace

int main(int argc, char** argv) {
    testing_support::endWithParent();
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s MODE SIZE PIECE DELAY FORMS PREFIX\n", argv[0]);
        return 64;
    }
    Child x;
    x.h.mode = argv[1];
    x.h.size = std::strtoull(argv[2], nullptr, 10);
    x.h.piece = std::strtoull(argv[3], nullptr, 10);
    x.h.pieceDelayMs = std::atoi(argv[4]);
    x.h.forms = std::strtoull(argv[5], nullptr, 10);
    x.h.formsPrefix = argv[6];
    x.c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x.c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data;
    x.window = xcb_generate_id(x.c);
    xcb_create_window(x.c, XCB_COPY_FROM_PARENT, x.window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    x.clipboard = x.intern("CLIPBOARD");
    x.targets = x.intern("TARGETS");
    x.utf8 = x.intern("UTF8_STRING");
    x.incr = x.intern("INCR");
    {
        // All the names asked at once, then all the answers.
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (std::size_t i = 0; i < x.h.forms; ++i) {
            const std::string name = x.h.formsPrefix + std::to_string(i);
            cookies.push_back(
                xcb_intern_atom(x.c, 0, static_cast<uint16_t>(name.size()), name.c_str()));
        }
        for (auto cookie : cookies) {
            auto* reply = xcb_intern_atom_reply(x.c, cookie, nullptr);
            if (reply)
                x.extra.push_back(reply->atom);
            std::free(reply);
        }
    }
    x.text.assign(x.h.size, 'z');
    xcb_set_selection_owner(x.c, x.window, x.clipboard, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr));
    std::printf("READY\n");
    std::fflush(stdout);

    const pid_t parent = getppid();
    std::vector<Transfer> transfers;
    auto sendPiece = [&](Transfer& t) {
        const std::size_t unit = t.format / 8;
        const std::size_t length = std::min(x.h.piece / unit * unit, t.data.size() - t.sent);
        xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, t.requestor, t.property, t.type, t.format,
                            static_cast<uint32_t>(length / unit), t.data.data() + t.sent);
        t.sent += length;
        t.done = length == 0;
        t.wanted = false;
        ++x.pieces;
        std::printf("PIECES %ld\n", x.pieces);
        std::fflush(stdout);
    };
    while (getppid() == parent && !xcb_connection_has_error(x.c)) {
        xcb_flush(x.c);
        int wait = 100;
        for (const Transfer& t : transfers)
            if (t.wanted && !t.done)
                wait = std::min<int>(wait,
                                     static_cast<int>(std::max<long>(
                                         0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                t.due - Clock::now())
                                                .count())));
        pollfd fd{xcb_get_file_descriptor(x.c), POLLIN, 0};
        ::poll(&fd, 1, wait);
        while (xcb_generic_event_t* event = xcb_poll_for_event(x.c)) {
            const int type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST) {
                auto& r = *reinterpret_cast<xcb_selection_request_event_t*>(event);
                const xcb_atom_t property = r.property ? r.property : r.target;
                // A transfer in pieces starts with its marker; the requestor's deletion of it
                // asks for the first piece.
                auto startTransfer = [&](std::string data, xcb_atom_t type, uint8_t format) {
                    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(x.c, r.requestor, XCB_CW_EVENT_MASK, &events);
                    const auto size = static_cast<uint32_t>(data.size());
                    xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, r.requestor, property, x.incr,
                                        32, 1, &size);
                    x.notify(r, property);
                    transfers.push_back({r.requestor,
                                         property,
                                         0,
                                         false,
                                         false,
                                         {},
                                         std::move(data),
                                         type,
                                         format});
                };
                const bool textInPieces = x.h.mode == "pieces" || x.h.mode == "any-delete";
                if (r.target == x.targets) {
                    std::vector<xcb_atom_t> list{x.targets, x.utf8};
                    list.insert(list.end(), x.extra.begin(), x.extra.end());
                    if (x.h.mode == "list-pieces") {
                        startTransfer(std::string(reinterpret_cast<const char*>(list.data()),
                                                  list.size() * sizeof(xcb_atom_t)),
                                      XCB_ATOM_ATOM, 32);
                    } else {
                        xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, r.requestor, property,
                                            XCB_ATOM_ATOM, 32, static_cast<uint32_t>(list.size()),
                                            list.data());
                        x.notify(r, property);
                    }
                } else if (r.target == x.utf8 && x.h.mode == "list-only") {
                    // Never answered.
                } else if (r.target == x.utf8 && x.h.mode == "list-exit") {
                    xcb_disconnect(x.c);
                    return 0;
                } else if (r.target == x.utf8 && textInPieces) {
                    startTransfer(x.text, x.utf8, 8);
                } else if (r.target == x.utf8) {
                    xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, r.requestor, property, x.utf8,
                                        8, static_cast<uint32_t>(x.text.size()), x.text.data());
                    x.notify(r, property);
                } else {
                    x.notify(r, XCB_ATOM_NONE);
                }
            } else if (type == XCB_PROPERTY_NOTIFY) {
                auto& p = *reinterpret_cast<xcb_property_notify_event_t*>(event);
                // This owner takes the deletion of any property of the requestor as the go-ahead.
                const bool anyAtom = x.h.mode == "any-delete";
                for (Transfer& t : transfers)
                    if (!t.done && p.window == t.requestor && (anyAtom || p.atom == t.property) &&
                        p.state == XCB_PROPERTY_DELETE && !t.wanted) {
                        t.wanted = true;
                        t.due = Clock::now() + std::chrono::milliseconds(x.h.pieceDelayMs);
                    }
            }
            std::free(event);
        }
        for (Transfer& t : transfers)
            if (t.wanted && !t.done && Clock::now() >= t.due)
                sendPiece(t);
    }
    xcb_disconnect(x.c);
    return 0;
}
