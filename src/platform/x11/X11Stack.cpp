#include "platform/x11/X11Stack.h"

#include "platform/x11/X11ClientCache.h"

#include <xcb/randr.h>
#include <xcb/res.h>

#include <algorithm>
#include <cstdint>
#include <unistd.h>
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

namespace {

// How much a reading wants to know.
enum class Reading {
    Outline, // the whole order; owner pids of override-redirect entries only
    AtPoint, // the windows under one pixel, in outline
    Details, // the whole order with names, types, states and owner pids
    Facts,   // details, and what the other queries of a step need (StackFacts)
};

void internStackAtoms(XcbConnection& c) {
    c.internAtoms({"WM_STATE", "_NET_CLIENT_LIST", "_NET_WM_NAME", "UTF8_STRING",
                   "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_PID",
                   "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE_SKIP_TASKBAR"});
}

// The root's children that are shown, bottom to top, and how the window manager lists its
// clients.
struct TopLevels {
    Reply<xcb_query_tree_reply_t> tree;
    bool haveClientList = false;
    std::vector<uint32_t> clientList;
    std::unordered_set<xcb_window_t> clients;
    std::unordered_set<xcb_window_t> topLevels;
    XRect mainDisplay;
    std::optional<std::pair<int, int>> pixel; // in X coordinates, when reading at a point
    std::vector<StackEntry> entries;          // bottom to top
    std::unordered_map<xcb_window_t, size_t> entryOfFrame;
    // Without a client list: the children of each unmanaged frame, where its client may be.
    std::vector<std::vector<xcb_window_t>> frameChildren;
    // With a client list, for the whole order: where each listed client sits (asked in the
    // same round as the top-levels' state).
    std::vector<xcb_query_tree_cookie_t> clientParents;
    // Entries whose window went while they were read.
    std::vector<bool> gone;
};

// Round 1: the root's children, the client list and the main display, and the pixel looked at
// in X coordinates.
std::optional<TopLevels> readRoot(XcbConnection& c, std::optional<std::pair<int, int>> point) {
    auto treeCookie = c.send(xcb_query_tree(c.get(), c.root()));
    auto clientsCookie =
        getProperty(c, c.root(), c.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 4096);
    auto displayCookies = sendMainDisplay(c);
    TopLevels t;
    t.tree = c.wait<xcb_query_tree_reply>(treeCookie);
    auto clientsReply = c.wait<xcb_get_property_reply>(clientsCookie);
    t.mainDisplay = collectMainDisplay(c, displayCookies);
    if (!t.tree)
        return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(t.tree.get());
    const int count = xcb_query_tree_children_length(t.tree.get());
    t.haveClientList = clientsReply && clientsReply->type == XCB_ATOM_WINDOW;
    t.clientList = propertyValues32(clientsReply.get());
    t.clients = {t.clientList.begin(), t.clientList.end()};
    t.topLevels = {children, children + count};
    if (point)
        t.pixel = std::pair{t.mainDisplay.x + point->first,
                            t.mainDisplay.y + t.mainDisplay.height - 1 - point->second};
    return t;
}

// What round 2 asks of one child of the root.
struct TopQuery {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_get_property_cookie_t wmState;
    xcb_query_tree_cookie_t tree;
};

// The answers of round 2 for one child of the root, and its entry unless it is not shown (or
// not under the pixel looked at).
void takeTopLevel(XcbConnection& c, TopLevels& t, xcb_window_t window, const TopQuery& query,
                  bool geometryNow, StackFacts* facts) {
    const xcb_atom_t wmState = c.atom("WM_STATE");
    auto attributes = c.wait<xcb_get_window_attributes_reply>(query.attributes);
    Reply<xcb_get_geometry_reply_t> geometry;
    if (geometryNow)
        geometry = c.wait<xcb_get_geometry_reply>(query.geometry);
    Reply<xcb_get_property_reply_t> state;
    Reply<xcb_query_tree_reply_t> subtree;
    if (!t.haveClientList) {
        state = c.wait<xcb_get_property_reply>(query.wmState);
        subtree = c.wait<xcb_query_tree_reply>(query.tree);
    }
    if (!attributes || (geometryNow && !geometry) ||
        attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
        attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
        return;
    if (facts)
        facts->tops[window].overrideRedirect = attributes->override_redirect;
    StackEntry entry;
    entry.frame = window;
    entry.client = window;
    entry.overrideRedirect = attributes->override_redirect;
    entry.managed =
        t.haveClientList ? t.clients.count(window) > 0 : state && state->type == wmState;
    if (geometry) {
        const int border = geometry->border_width;
        entry.bounds = XRect{geometry->x, geometry->y, geometry->width + 2 * border,
                             geometry->height + 2 * border};
    }
    if (t.pixel && (entry.bounds.width <= 1 || entry.bounds.height <= 1 ||
                    !entry.bounds.contains(t.pixel->first, t.pixel->second)))
        return;
    t.entryOfFrame[entry.frame] = t.entries.size();
    std::vector<xcb_window_t> kids;
    if (subtree && !entry.managed && !entry.overrideRedirect) {
        const xcb_window_t* k = xcb_query_tree_children(subtree.get());
        kids.assign(k, k + xcb_query_tree_children_length(subtree.get()));
    }
    t.frameChildren.push_back(std::move(kids));
    t.entries.push_back(std::move(entry));
}

// Rounds 1 and 2: the root's children, the client list and the main display; then the state
// of every child, its geometry when looking at a point, and without a client list its WM_STATE
// and children.
std::optional<TopLevels> readTopLevels(XcbConnection& c, Reading reading,
                                       std::optional<std::pair<int, int>> point,
                                       StackFacts* facts) {
    const xcb_atom_t wmState = c.atom("WM_STATE");
    auto t = readRoot(c, point);
    if (!t)
        return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(t->tree.get());
    const int count = xcb_query_tree_children_length(t->tree.get());

    // The whole order asks for the geometry of the shown ones only, later, with their details.
    const bool geometryNow = reading == Reading::AtPoint;
    std::vector<TopQuery> tops(count);
    for (int i = 0; i < count; ++i) {
        tops[i].attributes = c.send(xcb_get_window_attributes(c.get(), children[i]));
        if (geometryNow)
            tops[i].geometry = c.send(xcb_get_geometry(c.get(), children[i]));
        if (!t->haveClientList) {
            tops[i].wmState = getProperty(c, children[i], wmState, wmState, 0);
            tops[i].tree = c.send(xcb_query_tree(c.get(), children[i]));
        }
    }
    if (t->haveClientList && reading != Reading::AtPoint)
        for (uint32_t client : t->clientList)
            t->clientParents.push_back(c.send(xcb_query_tree(c.get(), client)));

    t->entries.reserve(count);
    for (int i = 0; i < count; ++i)
        takeTopLevel(c, *t, children[i], tops[i], geometryNow, facts);
    return t;
}

void takeClient(StackEntry& entry, xcb_window_t client) {
    entry.client = client;
    entry.managed = true;
}

// Frames to clients, the whole order with a client list: a client's parent is its frame;
// deeper nesting is followed a few levels up. Leaves the parent of each listed client.
std::unordered_map<xcb_window_t, xcb_window_t> resolveByClientList(XcbConnection& c, TopLevels& t,
                                                                   StackFacts* facts) {
    std::unordered_map<xcb_window_t, xcb_window_t> parentOf;
    std::vector<std::pair<xcb_window_t, xcb_window_t>> pending; // client, ancestor
    for (size_t i = 0; i < t.clientParents.size(); ++i) {
        auto reply = c.wait<xcb_query_tree_reply>(t.clientParents[i]);
        if (!reply)
            continue;
        pending.emplace_back(t.clientList[i], reply->parent);
        parentOf[t.clientList[i]] = reply->parent;
        if (facts)
            if (auto top = facts->tops.find(reply->parent); top != facts->tops.end())
                top->second.clients.push_back(t.clientList[i]);
    }
    for (int depth = 0; depth < 4 && !pending.empty(); ++depth) {
        std::vector<std::pair<xcb_window_t, xcb_query_tree_cookie_t>> next;
        for (auto [client, ancestor] : pending) {
            auto found = t.entryOfFrame.find(ancestor == c.root() ? client : ancestor);
            if (found != t.entryOfFrame.end()) {
                takeClient(t.entries[found->second], client);
            } else if (ancestor != c.root() && ancestor != XCB_WINDOW_NONE &&
                       !t.topLevels.count(ancestor)) {
                // (A frame that is a top-level but not shown holds a hidden client.)
                next.emplace_back(client, c.send(xcb_query_tree(c.get(), ancestor)));
            }
        }
        pending.clear();
        for (auto& [client, cookie] : next)
            if (auto reply = c.wait<xcb_query_tree_reply>(cookie))
                pending.emplace_back(client, reply->parent);
    }
    return parentOf;
}

// Frames to clients under a point with a client list: only the few windows there, whose
// clients are among their children.
void resolveUnderPoint(XcbConnection& c, TopLevels& t) {
    std::vector<std::pair<size_t, xcb_query_tree_cookie_t>> frames;
    for (size_t i = 0; i < t.entries.size(); ++i)
        if (!t.entries[i].managed && !t.entries[i].overrideRedirect)
            frames.emplace_back(i, c.send(xcb_query_tree(c.get(), t.entries[i].frame)));
    for (auto& [i, cookie] : frames) {
        auto reply = c.wait<xcb_query_tree_reply>(cookie);
        if (!reply)
            continue;
        const xcb_window_t* k = xcb_query_tree_children(reply.get());
        for (int n = 0; n < xcb_query_tree_children_length(reply.get()); ++n) {
            if (t.clients.count(k[n])) {
                takeClient(t.entries[i], k[n]);
                break;
            }
        }
    }
}

// Frames to clients without a client list: the client is the child of a frame that carries
// WM_STATE.
void resolveByWmState(XcbConnection& c, TopLevels& t) {
    const xcb_atom_t wmState = c.atom("WM_STATE");
    std::vector<std::pair<size_t, std::vector<xcb_get_property_cookie_t>>> probes;
    for (size_t i = 0; i < t.entries.size(); ++i) {
        if (t.frameChildren[i].empty())
            continue;
        std::vector<xcb_get_property_cookie_t> cookies;
        for (xcb_window_t kid : t.frameChildren[i])
            cookies.push_back(getProperty(c, kid, wmState, wmState, 0));
        probes.emplace_back(i, std::move(cookies));
    }
    for (auto& [i, cookies] : probes) {
        for (size_t k = 0; k < cookies.size(); ++k) {
            auto reply = c.wait<xcb_get_property_reply>(cookies[k]);
            if (reply && reply->type == wmState && !t.entries[i].managed)
                takeClient(t.entries[i], t.frameChildren[i][k]);
        }
    }
}

// What a client said of itself, asked or remembered.
struct Details {
    xcb_get_property_cookie_t netName{}, type{}, state{}, netPid{};
    std::optional<xcb_window_t> parent; // of a listed client, whose answers are kept
    std::optional<ClientCache::Client> cached;
};

void sendDetails(XcbConnection& c, const StackEntry& e,
                 const std::unordered_map<xcb_window_t, xcb_window_t>& parentOf, ClientCache* cache,
                 Details& d) {
    const xcb_window_t w = e.client;
    if (auto parent = parentOf.find(w); cache && parent != parentOf.end()) {
        d.parent = parent->second;
        if (const ClientCache::Client* known = cache->find(w, parent->second))
            d.cached = *known;
        else
            cache->watch(w);
    }
    if (!d.cached) {
        d.netName = getProperty(c, w, c.atom("_NET_WM_NAME"), c.atom("UTF8_STRING"), 1024);
        d.type = getProperty(c, w, c.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 64);
        d.state = getProperty(c, w, c.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 64);
    }
    if (!c.hasResourceExtension())
        d.netPid = getProperty(c, w, c.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 1);
}

// Returns whether the entry still lacks a name.
bool collectDetails(XcbConnection& c, StackEntry& e, Details& d) {
    const xcb_atom_t utf8 = c.atom("UTF8_STRING");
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
    if (!c.hasResourceExtension()) {
        auto values = propertyValues32(c.wait<xcb_get_property_reply>(d.netPid).get());
        if (!values.empty() && values[0] > 0)
            e.pid = static_cast<pid_t>(values[0]);
    }
    return !e.name;
}

// The clients listed but not shown, for the policies: what they say, and who made them.
struct HiddenClient {
    xcb_window_t window;
    xcb_get_property_cookie_t type, state;
};

// The policies of every owner as the desktop reads them: every listed client counts, shown or
// not; a top-level only makes its owner an application with windows.
void collectFacts(XcbConnection& c, const TopLevels& t, const std::vector<HiddenClient>& hidden,
                  const std::vector<std::optional<pid_t>>& hiddenPids,
                  const std::vector<std::optional<pid_t>>& framePids, StackFacts& facts) {
    std::vector<PolicyWindow> seen;
    for (const StackEntry& e : t.entries)
        if (t.clients.count(e.client))
            seen.push_back(PolicyWindow{false, true, false, e.types, e.states, e.pid});
    for (size_t k = 0; k < hidden.size(); ++k)
        seen.push_back(
            PolicyWindow{false, true, false,
                         propertyValues32(c.wait<xcb_get_property_reply>(hidden[k].type).get()),
                         propertyValues32(c.wait<xcb_get_property_reply>(hidden[k].state).get()),
                         hiddenPids[k]});
    for (size_t i = 0; i < t.entries.size(); ++i) {
        const StackEntry& e = t.entries[i];
        const std::optional<pid_t> pid = e.frame == e.client ? e.pid : framePids[i];
        seen.push_back(PolicyWindow{true, true, e.overrideRedirect, {}, {}, pid});
        facts.tops[e.frame].pid = pid;
        facts.topLevelOf[e.client] = e.frame;
        facts.topLevelOf[e.frame] = e.frame;
    }
    facts.policies = policiesOf(seen, true, c.atom("_NET_WM_WINDOW_TYPE_NORMAL"),
                                c.atom("_NET_WM_STATE_SKIP_TASKBAR"));
    facts.clientList = t.clientList;
}

// The windows whose makers one request asks the server for: the entries that want theirs
// first, then with facts the listed clients not shown (whose type and state are asked too) and
// the frames of the shown clients.
struct OwnerQuery {
    std::vector<xcb_window_t> asked;
    std::vector<size_t> askedEntry; // the entry of each of the first ownedCount windows
    size_t ownedCount = 0;
    std::vector<HiddenClient> hidden;
    std::vector<size_t> framePid; // an entry's frame's place in asked; SIZE_MAX for none
};

OwnerQuery entriesToAsk(const std::vector<StackEntry>& entries, bool details) {
    OwnerQuery q;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (details || entries[i].overrideRedirect) {
            q.asked.push_back(entries[i].client);
            q.askedEntry.push_back(i);
        }
    }
    q.ownedCount = q.asked.size();
    q.framePid.assign(entries.size(), SIZE_MAX);
    return q;
}

void addHiddenAndFrames(XcbConnection& c, const TopLevels& t, OwnerQuery& q) {
    std::unordered_set<xcb_window_t> shown;
    for (const StackEntry& e : t.entries)
        shown.insert(e.client);
    for (uint32_t client : t.clientList) {
        if (!shown.insert(client).second)
            continue;
        q.hidden.push_back(HiddenClient{
            client, getProperty(c, client, c.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 64),
            getProperty(c, client, c.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 64)});
        q.asked.push_back(client);
    }
    for (size_t i = 0; i < t.entries.size(); ++i) {
        if (t.entries[i].frame == t.entries[i].client)
            continue;
        q.framePid[i] = q.asked.size();
        q.asked.push_back(t.entries[i].frame);
    }
}

// The bounds of the shown windows; an entry whose window went since its state was read is
// marked gone.
void takeGeometries(XcbConnection& c, TopLevels& t,
                    const std::vector<xcb_get_geometry_cookie_t>& geometries, StackFacts* facts) {
    for (size_t i = 0; i < geometries.size(); ++i) {
        auto geometry = c.wait<xcb_get_geometry_reply>(geometries[i]);
        if (!geometry) {
            t.gone[i] = true;
            continue;
        }
        const int border = geometry->border_width;
        t.entries[i].bounds = XRect{geometry->x, geometry->y, geometry->width + 2 * border,
                                    geometry->height + 2 * border};
        if (facts) {
            facts->tops[t.entries[i].frame].width = geometry->width;
            facts->tops[t.entries[i].frame].height = geometry->height;
        }
    }
}

// The makers the server named: the entries' own, and with facts those the policies need.
void takeOwners(XcbConnection& c, TopLevels& t, const OwnerQuery& q,
                const std::vector<std::optional<pid_t>>& pids, StackFacts* facts) {
    // The server knows the connection's pid; _NET_WM_PID is only what the client says.
    for (size_t k = 0; k < q.ownedCount; ++k)
        if (pids[k])
            t.entries[q.askedEntry[k]].pid = pids[k];
    if (!facts)
        return;
    const std::vector<std::optional<pid_t>> hiddenPids(
        pids.begin() + long(q.ownedCount), pids.begin() + long(q.ownedCount + q.hidden.size()));
    std::vector<std::optional<pid_t>> framePids(t.entries.size());
    for (size_t i = 0; i < t.entries.size(); ++i)
        if (q.framePid[i] != SIZE_MAX)
            framePids[i] = pids[q.framePid[i]];
    collectFacts(c, t, q.hidden, hiddenPids, framePids, *facts);
}

// The older WM_NAME of the entries without a UTF-8 name, remembered or asked in one round.
void readOldNames(XcbConnection& c, std::vector<StackEntry>& entries, std::vector<Details>& answers,
                  const std::vector<size_t>& unnamed) {
    std::vector<std::pair<size_t, xcb_get_property_cookie_t>> names;
    for (size_t i : unnamed) {
        if (answers[i].cached && answers[i].cached->wmName)
            entries[i].name = *answers[i].cached->wmName;
        else
            names.emplace_back(i, getProperty(c, entries[i].client, XCB_ATOM_WM_NAME,
                                              XCB_GET_PROPERTY_TYPE_ANY, 1024));
    }
    for (auto& [i, cookie] : names) {
        auto reply = c.wait<xcb_get_property_reply>(cookie);
        if (reply && reply->type != XCB_ATOM_NONE)
            entries[i].name = propertyText(reply.get(), c.atom("UTF8_STRING"));
        if (answers[i].cached)
            answers[i].cached->wmName.emplace(entries[i].name);
    }
}

// Keeps what the listed clients said for the next reading, and forgets the clients gone.
void storeAnswers(ClientCache& cache, const TopLevels& t, std::vector<Details>& answers) {
    for (size_t i = 0; i < answers.size(); ++i)
        if (answers[i].parent && answers[i].cached)
            cache.store(t.entries[i].client, std::move(*answers[i].cached));
    cache.keepOnly(t.clients);
}

// The last rounds: geometry of the shown windows (whole order), what each client says of
// itself, who made it (one request for all), and the older WM_NAME of the few without a UTF-8
// name. With facts, also the hidden clients and the frames' makers.
void readDetails(XcbConnection& c, TopLevels& t, Reading reading,
                 const std::unordered_map<xcb_window_t, xcb_window_t>& parentOf, ClientCache* cache,
                 StackFacts* facts) {
    const bool details = reading == Reading::Details || reading == Reading::Facts;
    std::vector<StackEntry>& entries = t.entries;
    OwnerQuery owners = entriesToAsk(entries, details);
    t.gone.assign(entries.size(), false);
    std::vector<xcb_get_geometry_cookie_t> geometries;
    if (reading != Reading::AtPoint)
        for (const StackEntry& e : entries)
            geometries.push_back(c.send(xcb_get_geometry(c.get(), e.frame)));
    if (cache)
        cache->absorbEvents();
    std::vector<Details> answers(details ? entries.size() : 0);
    for (size_t i = 0; i < answers.size(); ++i)
        sendDetails(c, entries[i], parentOf, cache, answers[i]);
    if (facts)
        addHiddenAndFrames(c, t, owners);
    const std::vector<std::optional<pid_t>> pids = ownerPids(c, owners.asked);
    takeGeometries(c, t, geometries, facts);
    std::vector<size_t> unnamed;
    for (size_t i = 0; i < answers.size(); ++i)
        if (collectDetails(c, entries[i], answers[i]))
            unnamed.push_back(i);
    takeOwners(c, t, owners, pids, facts);
    readOldNames(c, entries, answers, unnamed);
    if (cache)
        storeAnswers(*cache, t, answers);
}

std::optional<Stack> read(XcbConnection& c, Reading reading,
                          std::optional<std::pair<int, int>> point, ClientCache* cache) {
    internStackAtoms(c);
    std::optional<StackFacts> facts;
    if (reading == Reading::Facts)
        facts.emplace();
    auto t = readTopLevels(c, reading, point, facts ? &*facts : nullptr);
    if (!t)
        return std::nullopt;
    // Facts need every client listed and every owner known.
    if (!t->haveClientList || !c.hasResourceExtension())
        facts.reset();
    if (!t->haveClientList || reading == Reading::Outline || reading == Reading::AtPoint)
        cache = nullptr;
    std::unordered_map<xcb_window_t, xcb_window_t> parentOf;
    if (!t->haveClientList)
        resolveByWmState(c, *t);
    else if (reading == Reading::AtPoint)
        resolveUnderPoint(c, *t);
    else
        parentOf = resolveByClientList(c, *t, facts ? &*facts : nullptr);
    readDetails(c, *t, reading, parentOf, cache, facts ? &*facts : nullptr);

    std::vector<StackEntry> shown;
    shown.reserve(t->entries.size());
    for (size_t i = t->entries.size(); i-- > 0;)
        if (!t->gone[i])
            shown.push_back(std::move(t->entries[i]));
    return Stack{std::move(shown), t->mainDisplay, std::move(facts)};
}

} // namespace

std::optional<Stack> readStack(XcbConnection& c, ClientCache* cache) {
    return read(c, Reading::Details, std::nullopt, cache);
}

std::optional<Stack> readStackWithFacts(XcbConnection& c, ClientCache* cache) {
    return read(c, Reading::Facts, std::nullopt, cache);
}

std::optional<Stack> readStackOutline(XcbConnection& c) {
    return read(c, Reading::Outline, std::nullopt, nullptr);
}

std::optional<Stack> readStackAt(XcbConnection& c, std::pair<int, int> pixel) {
    return read(c, Reading::AtPoint, pixel, nullptr);
}

std::map<pid_t, ActivationPolicy> policiesOf(const std::vector<PolicyWindow>& windows,
                                             bool haveClientList, xcb_atom_t normalType,
                                             xcb_atom_t skipTaskbarState) {
    std::map<pid_t, ActivationPolicy> policies;
    const pid_t self = getpid();
    for (const PolicyWindow& w : windows) {
        if (!w.pid || !w.viewable)
            continue;
        if (w.overrideRedirect && *w.pid == self)
            continue;
        const bool ordinary =
            (w.types.empty() || w.types.front() == normalType) &&
            std::find(w.states.begin(), w.states.end(), skipTaskbarState) == w.states.end();
        const bool taskbarWindow =
            !w.overrideRedirect && ordinary && (!w.topLevel || !haveClientList);
        ActivationPolicy& policy =
            policies.try_emplace(*w.pid, ActivationPolicy::Accessory).first->second;
        if (taskbarWindow)
            policy = ActivationPolicy::Regular;
    }
    return policies;
}

} // namespace platform::x11
