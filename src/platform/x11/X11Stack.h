#pragma once

#include "platform/Application.h"
#include "platform/x11/XcbConnection.h"

#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace platform::x11 {

class ClientCache;

// A rectangle in X coordinates (origin top left of the root window, y down).
struct XRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool contains(int px, int py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

// One viewable top-level window as the X server stacks it.
struct StackEntry {
    xcb_window_t frame = 0;  // the child of the root
    xcb_window_t client = 0; // the window the program made: carries WM_STATE, or the frame itself
    XRect bounds;            // of the frame, border included
    bool overrideRedirect = false;
    bool managed = false; // the window manager manages the client
    std::vector<xcb_atom_t> types;
    std::vector<xcb_atom_t> states;
    std::optional<pid_t> pid;
    std::optional<std::string> name;
};

// What a shown top-level window was found to be by a full reading.
struct TopFacts {
    bool overrideRedirect = false;
    int width = 0; // without the border
    int height = 0;
    // Listed clients whose parent it is, in the order of the client list.
    std::vector<xcb_window_t> clients;
    std::optional<pid_t> pid;
};

// What a full reading tells besides the list, so that the other queries of the same step
// (windows at points, owners' policies, where a window sits) need not ask again.
struct StackFacts {
    std::vector<std::uint32_t> clientList;
    std::unordered_map<xcb_window_t, TopFacts> tops;
    // The top-level holding each viewable window of the stack.
    std::unordered_map<xcb_window_t, xcb_window_t> topLevelOf;
    std::map<pid_t, ActivationPolicy> policies;
};

struct Stack {
    std::vector<StackEntry> entries; // front to back
    XRect mainDisplay;               // the primary monitor, else the whole root window
    std::optional<StackFacts> facts; // only from readStackWithFacts
};

// Reads the whole stacking order with every entry's name, types, states and owner pid, in a few
// batched round trips; absent when the server does not answer. With a cache, what listed
// clients said before is taken from it while they have not changed it.
std::optional<Stack> readStack(XcbConnection& c, ClientCache* cache = nullptr);
// The same, and also the facts of the reading (when there is a client list and the X-Resource
// extension; else it is a plain reading).
std::optional<Stack> readStackWithFacts(XcbConnection& c, ClientCache* cache);
// The whole order without names, types or states: owner pids of override-redirect entries only
// (enough to tell the program's own overlays).
std::optional<Stack> readStackOutline(XcbConnection& c);
// Only the windows (larger than 1x1) that hold this pixel, in the program's coordinates (origin
// bottom left of the main display, y up), in outline.
std::optional<Stack> readStackAt(XcbConnection& c, std::pair<int, int> pixel);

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

// Owner pids of many windows in one request (X-Resource); absent for those unknown.
std::vector<std::optional<pid_t>> ownerPids(XcbConnection& c,
                                            const std::vector<xcb_window_t>& windows);
// The owner pid of a window through the X-Resource extension; absent when unknown.
std::optional<pid_t> windowOwnerPid(XcbConnection& c, xcb_window_t window);

// The main display in X coordinates: the primary monitor, else the first, else the root window.
XRect mainDisplayRect(XcbConnection& c);

} // namespace platform::x11
