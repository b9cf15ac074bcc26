#include "platform/x11/X11Stack.h"

#include "platform/x11/X11ClientCache.h"
#include "platform/x11/X11TurnFacts.h"

#include <xcb/randr.h>
#include <xcb/res.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace platform::x11 {

namespace {

xcb_get_property_cookie_t getProperty(XcbConnection& c, xcb_window_t w, xcb_atom_t property,
                                      xcb_atom_t type, uint32_t longLength) {
    return c.send(xcb_get_property(c.get(), 0, w, property, type, 0, longLength));
}

xcb_res_query_client_ids_cookie_t queryPid(XcbConnection& c, xcb_window_t w) {
    xcb_res_client_id_spec_t query{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    return c.send(xcb_res_query_client_ids(c.get(), 1, &query));
}

std::optional<pid_t> pidFrom(const xcb_res_query_client_ids_reply_t* reply) {
    if (!reply)
        return std::nullopt;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem;
         xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
            it.data->length >= 4) {
            uint32_t pid = *xcb_res_client_id_value_value(it.data);
            if (pid > 0)
                return static_cast<pid_t>(pid);
        }
    }
    return std::nullopt;
}

struct MonitorCookies {
    bool hasMonitors = false;
    xcb_randr_get_monitors_cookie_t monitors{};
    xcb_get_geometry_cookie_t rootGeometry{};
};

MonitorCookies sendMainDisplay(XcbConnection& c) {
    MonitorCookies cookies;
    cookies.hasMonitors = c.hasMonitors();
    if (cookies.hasMonitors)
        cookies.monitors = c.send(xcb_randr_get_monitors(c.get(), c.root(), 1));
    cookies.rootGeometry = c.send(xcb_get_geometry(c.get(), c.root()));
    return cookies;
}

XRect collectMainDisplay(XcbConnection& c, const MonitorCookies& cookies) {
    std::optional<XRect> first;
    std::optional<XRect> primary;
    if (cookies.hasMonitors) {
        if (auto reply = c.wait<xcb_randr_get_monitors_reply>(cookies.monitors)) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                XRect r{it.data->x, it.data->y, it.data->width, it.data->height};
                if (r.width <= 0 || r.height <= 0)
                    continue;
                if (!first)
                    first = r;
                if (it.data->primary && !primary)
                    primary = r;
            }
        }
    }
    XRect root{0, 0, c.screen()->width_in_pixels, c.screen()->height_in_pixels};
    if (auto g = c.wait<xcb_get_geometry_reply>(cookies.rootGeometry))
        root = XRect{0, 0, g->width, g->height};
    return primary ? *primary : first ? *first : root;
}

} // namespace

std::optional<pid_t> windowOwnerPid(XcbConnection& c, xcb_window_t window) {
    if (!window || !c.hasResourceExtension())
        return std::nullopt;
    auto reply = c.wait<xcb_res_query_client_ids_reply>(queryPid(c, window));
    return pidFrom(reply.get());
}

XRect mainDisplayRect(XcbConnection& c) {
    auto cookies = sendMainDisplay(c);
    return collectMainDisplay(c, cookies);
}

std::vector<std::optional<pid_t>> ownerPids(XcbConnection& c,
                                            const std::vector<xcb_window_t>& windows) {
    std::vector<std::optional<pid_t>> pids(windows.size());
    if (windows.empty() || !c.hasResourceExtension())
        return pids;
    std::vector<xcb_res_client_id_spec_t> specs;
    for (xcb_window_t w : windows)
        specs.push_back({w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID});
    auto reply = c.wait<xcb_res_query_client_ids_reply>(
        c.send(xcb_res_query_client_ids(c.get(), specs.size(), specs.data())));
    if (!reply)
        return pids;
    // The answer names the owning connection by its resource base, once per window asked.
    const uint32_t mask = xcb_get_setup(c.get())->resource_id_mask;
    std::unordered_map<uint32_t, pid_t> byBase;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem;
         xcb_res_client_id_value_next(&it))
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
            it.data->length >= 4 && *xcb_res_client_id_value_value(it.data) > 0)
            byBase[it.data->spec.client & ~mask] =
                static_cast<pid_t>(*xcb_res_client_id_value_value(it.data));
    for (size_t i = 0; i < windows.size(); ++i) {
        auto found = byBase.find(windows[i] & ~mask);
        if (found != byBase.end())
            pids[i] = found->second;
    }
    return pids;
}

std::optional<Stack> readStack(XcbConnection& c, const StackQuery& query) {
    const std::string compositorSelection = "_NET_WM_CM_S" + std::to_string(c.screenNumber());
    c.internAtoms({"WM_STATE", "_NET_CLIENT_LIST", "_NET_WM_NAME", "UTF8_STRING",
                   "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_PID",
                   "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE_SKIP_TASKBAR",
                   compositorSelection});
    // A whole reading also serves the other queries of this turn (see TurnFacts).
    bool keep = query.details && !query.point && canKeepTurnFacts() && c.hasResourceExtension();
    const xcb_atom_t wmState = c.atom("WM_STATE");
    const xcb_atom_t utf8 = c.atom("UTF8_STRING");

    // Round 1: the root's children, the managed clients, the main display.
    auto treeCookie = c.send(xcb_query_tree(c.get(), c.root()));
    auto clientsCookie =
        getProperty(c, c.root(), c.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 4096);
    auto displayCookies = sendMainDisplay(c);
    xcb_get_selection_owner_cookie_t compositorCookie{};
    if (keep)
        compositorCookie = c.send(xcb_get_selection_owner(c.get(), c.atom(compositorSelection)));

    auto tree = c.wait<xcb_query_tree_reply>(treeCookie);
    auto clientsReply = c.wait<xcb_get_property_reply>(clientsCookie);
    XRect mainDisplay = collectMainDisplay(c, displayCookies);
    TurnFacts facts;
    if (keep)
        if (auto owner = c.wait<xcb_get_selection_owner_reply>(compositorCookie))
            facts.compositor = owner->owner != XCB_WINDOW_NONE;
    if (!tree)
        return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    const bool haveClientList = clientsReply && clientsReply->type == XCB_ATOM_WINDOW;
    const std::vector<uint32_t> clientList = propertyValues32(clientsReply.get());
    const std::unordered_set<xcb_window_t> clients(clientList.begin(), clientList.end());
    const std::unordered_set<xcb_window_t> topLevels(children, children + count);
    keep = keep && haveClientList;

    std::optional<std::pair<int, int>> point;
    if (query.point)
        point = std::pair{mainDisplay.x + query.point->first,
                          mainDisplay.y + mainDisplay.height - 1 - query.point->second};

    // Round 2: the state of every top-level, and its geometry when looking at a point (the
    // whole list asks for the geometry of the shown ones only, with their details). For the
    // whole list, also the parents of the managed clients (a reparenting window manager puts
    // each in a frame); without a client list, each top-level's WM_STATE and children.
    const bool laterGeometry = !point;
    struct Top {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_get_property_cookie_t wmState;
        xcb_query_tree_cookie_t tree;
    };
    std::vector<Top> tops(count);
    for (int i = 0; i < count; ++i) {
        tops[i].attributes = c.send(xcb_get_window_attributes(c.get(), children[i]));
        if (!laterGeometry)
            tops[i].geometry = c.send(xcb_get_geometry(c.get(), children[i]));
        if (!haveClientList) {
            tops[i].wmState = getProperty(c, children[i], wmState, wmState, 0);
            tops[i].tree = c.send(xcb_query_tree(c.get(), children[i]));
        }
    }
    std::vector<xcb_query_tree_cookie_t> clientTrees;
    std::unordered_map<xcb_window_t, xcb_window_t> parentOf; // of each listed client
    if (haveClientList && !point)
        for (uint32_t client : clientList)
            clientTrees.push_back(c.send(xcb_query_tree(c.get(), client)));

    std::vector<StackEntry> entries;
    entries.reserve(count);
    std::unordered_map<xcb_window_t, size_t> entryOfFrame;
    std::vector<std::vector<xcb_window_t>> frameChildren;
    for (int i = 0; i < count; ++i) {
        auto attributes = c.wait<xcb_get_window_attributes_reply>(tops[i].attributes);
        Reply<xcb_get_geometry_reply_t> geometry;
        if (!laterGeometry)
            geometry = c.wait<xcb_get_geometry_reply>(tops[i].geometry);
        Reply<xcb_get_property_reply_t> state;
        Reply<xcb_query_tree_reply_t> subtree;
        if (!haveClientList) {
            state = c.wait<xcb_get_property_reply>(tops[i].wmState);
            subtree = c.wait<xcb_query_tree_reply>(tops[i].tree);
        }
        if (!attributes || (!laterGeometry && !geometry) ||
            attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        if (keep)
            facts.tops[children[i]].overrideRedirect = attributes->override_redirect;
        StackEntry entry;
        entry.frame = children[i];
        entry.client = children[i];
        entry.overrideRedirect = attributes->override_redirect;
        entry.managed =
            haveClientList ? clients.count(children[i]) > 0 : state && state->type == wmState;
        if (geometry) {
            const int border = geometry->border_width;
            entry.bounds = XRect{geometry->x, geometry->y, geometry->width + 2 * border,
                                 geometry->height + 2 * border};
        }
        if (point && (entry.bounds.width <= 1 || entry.bounds.height <= 1 ||
                      !entry.bounds.contains(point->first, point->second)))
            continue;
        entryOfFrame[entry.frame] = entries.size();
        std::vector<xcb_window_t> kids;
        if (subtree && !entry.managed && !entry.overrideRedirect) {
            const xcb_window_t* k = xcb_query_tree_children(subtree.get());
            kids.assign(k, k + xcb_query_tree_children_length(subtree.get()));
        }
        frameChildren.push_back(std::move(kids));
        entries.push_back(std::move(entry));
    }

    if (haveClientList && point) {
        // Only the few windows under the point: their clients are among their children.
        std::vector<std::pair<size_t, xcb_query_tree_cookie_t>> frames;
        for (size_t i = 0; i < entries.size(); ++i)
            if (!entries[i].managed && !entries[i].overrideRedirect)
                frames.emplace_back(i, c.send(xcb_query_tree(c.get(), entries[i].frame)));
        for (auto& [i, cookie] : frames) {
            auto reply = c.wait<xcb_query_tree_reply>(cookie);
            if (!reply)
                continue;
            const xcb_window_t* k = xcb_query_tree_children(reply.get());
            for (int n = 0; n < xcb_query_tree_children_length(reply.get()); ++n) {
                if (clients.count(k[n])) {
                    entries[i].client = k[n];
                    entries[i].managed = true;
                    break;
                }
            }
        }
    } else if (haveClientList) {
        // A client's parent is its frame; deeper nesting is followed a few levels up.
        std::vector<std::pair<xcb_window_t, xcb_window_t>> pending; // client, ancestor
        for (size_t i = 0; i < clientTrees.size(); ++i) {
            auto reply = c.wait<xcb_query_tree_reply>(clientTrees[i]);
            if (!reply)
                continue;
            pending.emplace_back(clientList[i], reply->parent);
            parentOf[clientList[i]] = reply->parent;
            if (keep)
                if (auto top = facts.tops.find(reply->parent); top != facts.tops.end())
                    top->second.clients.push_back(clientList[i]);
        }
        for (int depth = 0; depth < 4 && !pending.empty(); ++depth) {
            std::vector<std::pair<xcb_window_t, xcb_query_tree_cookie_t>> next;
            for (auto [client, ancestor] : pending) {
                auto found = entryOfFrame.find(ancestor == c.root() ? client : ancestor);
                if (found != entryOfFrame.end()) {
                    entries[found->second].client = client;
                    entries[found->second].managed = true;
                } else if (ancestor != c.root() && ancestor != XCB_WINDOW_NONE &&
                           !topLevels.count(ancestor)) {
                    // (A frame that is a top-level but not shown holds a hidden client.)
                    next.emplace_back(client, c.send(xcb_query_tree(c.get(), ancestor)));
                }
            }
            pending.clear();
            for (auto& [client, cookie] : next)
                if (auto reply = c.wait<xcb_query_tree_reply>(cookie))
                    pending.emplace_back(client, reply->parent);
        }
    } else {
        // No client list: the client is the child of a frame that carries WM_STATE.
        std::vector<std::pair<size_t, std::vector<xcb_get_property_cookie_t>>> probes;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (frameChildren[i].empty())
                continue;
            std::vector<xcb_get_property_cookie_t> cookies;
            for (xcb_window_t kid : frameChildren[i])
                cookies.push_back(getProperty(c, kid, wmState, wmState, 0));
            probes.emplace_back(i, std::move(cookies));
        }
        for (auto& [i, cookies] : probes) {
            for (size_t k = 0; k < cookies.size(); ++k) {
                auto reply = c.wait<xcb_get_property_reply>(cookies[k]);
                if (reply && reply->type == wmState && !entries[i].managed) {
                    entries[i].client = frameChildren[i][k];
                    entries[i].managed = true;
                }
            }
        }
    }

    // Last round: what each client says of itself, and who made it (one request for all).
    std::vector<xcb_window_t> owned;
    std::vector<size_t> ownedEntry;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (query.details || entries[i].overrideRedirect) {
            owned.push_back(entries[i].client);
            ownedEntry.push_back(i);
        }
    }
    struct Details {
        xcb_get_property_cookie_t netName{}, type{}, state{}, netPid{};
        std::optional<xcb_window_t> parent; // of a listed client, whose answers are kept
        std::optional<ClientCache::Client> cached;
    };
    std::vector<xcb_get_geometry_cookie_t> geometries;
    if (laterGeometry)
        for (const StackEntry& e : entries)
            geometries.push_back(c.send(xcb_get_geometry(c.get(), e.frame)));
    ClientCache* cache = query.details && haveClientList ? query.cache : nullptr;
    if (cache)
        cache->absorbEvents();
    std::vector<Details> details;
    if (query.details) {
        for (const StackEntry& e : entries) {
            const xcb_window_t w = e.client;
            Details d;
            if (auto parent = parentOf.find(w); cache && parent != parentOf.end()) {
                d.parent = parent->second;
                if (const ClientCache::Client* known = cache->find(w, parent->second))
                    d.cached = *known;
                else
                    cache->watch(w);
            }
            if (!d.cached) {
                d.netName = getProperty(c, w, c.atom("_NET_WM_NAME"), utf8, 1024);
                d.type = getProperty(c, w, c.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 64);
                d.state = getProperty(c, w, c.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 64);
            }
            if (!c.hasResourceExtension())
                d.netPid = getProperty(c, w, c.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 1);
            details.push_back(std::move(d));
        }
    }
    // For the policies of this turn, also what the hidden clients say, and who made the frames.
    struct Hidden {
        xcb_window_t window;
        xcb_get_property_cookie_t type, state;
    };
    std::vector<Hidden> hidden;
    std::vector<xcb_window_t> asked = owned;
    std::vector<size_t> framePid(entries.size(), SIZE_MAX);
    if (keep) {
        std::unordered_set<xcb_window_t> shown;
        for (const StackEntry& e : entries)
            shown.insert(e.client);
        for (uint32_t client : clientList) {
            if (!shown.insert(client).second)
                continue;
            hidden.push_back(Hidden{
                client, getProperty(c, client, c.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 64),
                getProperty(c, client, c.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 64)});
            asked.push_back(client);
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].frame == entries[i].client)
                continue;
            framePid[i] = asked.size();
            asked.push_back(entries[i].frame);
        }
    }
    const std::vector<std::optional<pid_t>> pids = ownerPids(c, asked);
    // A window gone since its state was read is left out.
    std::vector<bool> gone(entries.size(), false);
    for (size_t i = 0; i < geometries.size(); ++i) {
        auto geometry = c.wait<xcb_get_geometry_reply>(geometries[i]);
        if (!geometry) {
            gone[i] = true;
            continue;
        }
        const int border = geometry->border_width;
        entries[i].bounds = XRect{geometry->x, geometry->y, geometry->width + 2 * border,
                                  geometry->height + 2 * border};
        if (keep) {
            facts.tops[entries[i].frame].width = geometry->width;
            facts.tops[entries[i].frame].height = geometry->height;
        }
    }
    std::vector<size_t> unnamed;
    for (size_t i = 0; i < details.size(); ++i) {
        StackEntry& e = entries[i];
        Details& d = details[i];
        if (!d.cached) {
            auto netName = c.wait<xcb_get_property_reply>(d.netName);
            auto type = c.wait<xcb_get_property_reply>(d.type);
            auto state = c.wait<xcb_get_property_reply>(d.state);
            ClientCache::Client fresh;
            fresh.parent = d.parent.value_or(0);
            if (netName && netName->type == utf8)
                fresh.netName = propertyText(netName.get(), utf8);
            for (uint32_t a : propertyValues32(type.get()))
                fresh.types.push_back(a);
            for (uint32_t a : propertyValues32(state.get()))
                fresh.states.push_back(a);
            if (d.parent)
                d.cached = fresh;
            e.name = std::move(fresh.netName);
            e.types = std::move(fresh.types);
            e.states = std::move(fresh.states);
        } else {
            e.name = d.cached->netName;
            e.types = d.cached->types;
            e.states = d.cached->states;
        }
        if (!e.name)
            unnamed.push_back(i);
        if (!c.hasResourceExtension()) {
            auto values = propertyValues32(c.wait<xcb_get_property_reply>(details[i].netPid).get());
            if (!values.empty() && values[0] > 0)
                e.pid = static_cast<pid_t>(values[0]);
        }
    }
    // The server knows the connection's pid; _NET_WM_PID is only what the client says.
    for (size_t k = 0; k < owned.size(); ++k)
        if (pids[k])
            entries[ownedEntry[k]].pid = pids[k];
    if (keep) {
        // As the desktop reads them: every listed client counts, shown or not; a top-level
        // only makes its owner an application with windows.
        std::vector<PolicyWindow> seen;
        for (const StackEntry& e : entries)
            if (clients.count(e.client))
                seen.push_back(PolicyWindow{false, true, false, e.types, e.states, e.pid});
        for (size_t k = 0; k < hidden.size(); ++k)
            seen.push_back(PolicyWindow{
                false, true, false,
                propertyValues32(c.wait<xcb_get_property_reply>(hidden[k].type).get()),
                propertyValues32(c.wait<xcb_get_property_reply>(hidden[k].state).get()),
                pids[owned.size() + k]});
        for (size_t i = 0; i < entries.size(); ++i) {
            const StackEntry& e = entries[i];
            const std::optional<pid_t> pid = framePid[i] == SIZE_MAX ? e.pid : pids[framePid[i]];
            seen.push_back(PolicyWindow{true, true, e.overrideRedirect, {}, {}, pid});
            facts.tops[e.frame].pid = pid;
            facts.topLevelOf[e.client] = e.frame;
            facts.topLevelOf[e.frame] = e.frame;
        }
        facts.policies = policiesOf(seen, true, c.atom("_NET_WM_WINDOW_TYPE_NORMAL"),
                                    c.atom("_NET_WM_STATE_SKIP_TASKBAR"));
        facts.mainDisplay = mainDisplay;
        facts.haveClientList = true;
        facts.clientList = clientList;
        keepTurnFacts(std::move(facts));
    }
    // Windows without a UTF-8 name: the older WM_NAME, in one more round for those few.
    std::vector<std::pair<size_t, xcb_get_property_cookie_t>> names;
    for (size_t i : unnamed) {
        if (details[i].cached && details[i].cached->wmName)
            entries[i].name = *details[i].cached->wmName;
        else
            names.emplace_back(i, getProperty(c, entries[i].client, XCB_ATOM_WM_NAME,
                                              XCB_GET_PROPERTY_TYPE_ANY, 1024));
    }
    for (auto& [i, cookie] : names) {
        auto reply = c.wait<xcb_get_property_reply>(cookie);
        if (reply && reply->type != XCB_ATOM_NONE)
            entries[i].name = propertyText(reply.get(), utf8);
        if (details[i].cached)
            details[i].cached->wmName.emplace(entries[i].name);
    }
    if (cache) {
        for (size_t i = 0; i < details.size(); ++i)
            if (details[i].parent && details[i].cached)
                cache->store(entries[i].client, std::move(*details[i].cached));
        cache->keepOnly(clients);
    }

    std::vector<StackEntry> shown;
    shown.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        if (!gone[i])
            shown.push_back(std::move(entries[i]));
    std::reverse(shown.begin(), shown.end());
    return Stack{std::move(shown), mainDisplay};
}

} // namespace platform::x11
