#pragma once

#include "platform/Application.h"
#include "platform/x11/X11Stack.h"

#include <xcb/xcb.h>

#include <functional>
#include <map>
#include <optional>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace platform::x11 {

// What a shown top-level window was found to be by a full reading of the stack.
struct TopFacts {
    bool overrideRedirect = false;
    int width = 0; // without the border
    int height = 0;
    // Listed clients whose parent it is, in the order of the client list.
    std::vector<xcb_window_t> clients;
    std::optional<pid_t> pid;
};

// One window as the activation policies see it.
struct PolicyWindow {
    bool topLevel = false;
    bool viewable = true;
    bool overrideRedirect = false;
    std::vector<std::uint32_t> types;
    std::vector<std::uint32_t> states;
    std::optional<pid_t> pid;
};

// An application with an ordinary window in the taskbar is Regular, one with only other
// windows Accessory; the program's own overlays never count.
std::map<pid_t, ActivationPolicy> policiesOf(const std::vector<PolicyWindow>& windows,
                                             bool haveClientList, xcb_atom_t normalType,
                                             xcb_atom_t skipTaskbarState);

// The X server as read in the current turn of the main thread's event loop. Queries the program
// makes together (a window list, then windows at points, owners' policies, a restack) share
// one reading instead of asking again; the facts are dropped when the event loop runs
// again. Window ids are the server's, so every connection to it may use them. Nothing is kept
// off the main thread or without an event loop.
struct TurnFacts {
    XRect mainDisplay;
    bool haveClientList = false;
    std::vector<std::uint32_t> clientList;
    std::unordered_map<xcb_window_t, TopFacts> tops;
    // The top-level holding each viewable window of the stack.
    std::unordered_map<xcb_window_t, xcb_window_t> topLevelOf;
    std::optional<std::map<pid_t, ActivationPolicy>> policies;
    std::optional<bool> compositor;
};

// Whether facts may be kept here (the main thread, with an event loop).
bool canKeepTurnFacts();
// Replaces the facts of this turn; ignored where they cannot be kept.
void keepTurnFacts(TurnFacts facts);
// Runs the reader on this turn's facts, if there are any; false when there are none.
bool readTurnFacts(const std::function<void(const TurnFacts&)>& reader);
// Lets a later query of the same turn add to them (the compositor's presence).
void updateTurnFacts(const std::function<void(TurnFacts&)>& update);

} // namespace platform::x11
