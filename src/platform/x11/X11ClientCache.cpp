#include "platform/x11/X11ClientCache.h"

#include <cstdlib>

namespace platform::x11 {

ClientCache::ClientCache(XcbConnection& c) : c_(c) {
    c_.internAtoms({"_NET_WM_NAME", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE"});
    for (const char* name : {"_NET_WM_NAME", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE"})
        watched_.insert(c_.atom(name));
    watched_.insert(XCB_ATOM_WM_NAME);
}

void ClientCache::absorbEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_.get())) {
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
            const auto* note = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (watched_.count(note->atom))
                clients_.erase(note->window);
        }
        if (onEvent)
            onEvent(*event);
        std::free(event);
    }
}

ClientCache::Client* ClientCache::find(xcb_window_t client, xcb_window_t parent) {
    auto found = clients_.find(client);
    if (found == clients_.end())
        return nullptr;
    if (found->second.parent != parent) {
        clients_.erase(found);
        return nullptr;
    }
    return &found->second;
}

void ClientCache::watch(xcb_window_t client) {
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c_.get(), client, XCB_CW_EVENT_MASK, &mask);
}

void ClientCache::store(xcb_window_t client, Client facts) {
    clients_[client] = std::move(facts);
}

void ClientCache::keepOnly(const std::unordered_set<xcb_window_t>& listed) {
    for (auto it = clients_.begin(); it != clients_.end();)
        it = listed.count(it->first) ? std::next(it) : clients_.erase(it);
}

} // namespace platform::x11
