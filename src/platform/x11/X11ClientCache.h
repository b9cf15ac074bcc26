#pragma once

#include "platform/x11/XcbConnection.h"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform::x11 {

// What managed clients say of themselves (names, window types, states), kept from one reading
// of the stack to the next on one connection, which watches each such client for changes of
// its properties. A client is asked again once it changes one of them, or when it turns up in
// another frame (a window made anew under an old id gets a new frame).
class ClientCache {
public:
    struct Client {
        xcb_window_t parent = 0;
        std::optional<std::string> netName;               // _NET_WM_NAME when it is UTF-8
        std::optional<std::optional<std::string>> wmName; // WM_NAME, once asked
        std::vector<xcb_atom_t> types;
        std::vector<xcb_atom_t> states;
    };

    explicit ClientCache(XcbConnection& c);

    // Reads the events that arrived on the connection and forgets the clients they name; every
    // event read is also handed to onEvent.
    void absorbEvents();
    std::function<void(const xcb_generic_event_t&)> onEvent;
    // A property whose change makes a client be asked again.
    bool isWatched(xcb_atom_t property) const { return watched_.count(property) > 0; }
    // Known and unchanged, in that frame; null otherwise.
    Client* find(xcb_window_t client, xcb_window_t parent);
    // Asks for a client's changes from now on: sent before its properties are asked, so no
    // change after the answer goes unseen.
    void watch(xcb_window_t client);
    void store(xcb_window_t client, Client facts);
    // Forgets the clients that are no longer listed.
    void keepOnly(const std::unordered_set<xcb_window_t>& listed);

private:
    XcbConnection& c_;
    std::unordered_set<xcb_atom_t> watched_;
    std::unordered_map<xcb_window_t, Client> clients_;
};

} // namespace platform::x11
