#pragma once

#include "platform/x11/XcbConnection.h"

#include <optional>
#include <string>
#include <sys/types.h>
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

struct Stack {
    std::vector<StackEntry> entries; // front to back
    XRect mainDisplay;               // the primary monitor, else the whole root window
};

struct StackQuery {
    // Names, types, states and owner pids of every entry; else owner pids of override-redirect
    // entries only (enough to tell the program's own overlays).
    bool details = true;
    // Only the windows (larger than 1x1) that hold this pixel, in the program's coordinates
    // (origin bottom left of the main display, y up).
    std::optional<std::pair<int, int>> point;
    // What listed clients said before, still true while the cache has seen no change.
    ClientCache* cache = nullptr;
};

// Reads the stacking order in a few batched round trips; absent when the server does not answer.
std::optional<Stack> readStack(XcbConnection& c, const StackQuery& query = {});

// Owner pids of many windows in one request (X-Resource); absent for those unknown.
std::vector<std::optional<pid_t>> ownerPids(XcbConnection& c,
                                            const std::vector<xcb_window_t>& windows);
// The owner pid of a window through the X-Resource extension; absent when unknown.
std::optional<pid_t> windowOwnerPid(XcbConnection& c, xcb_window_t window);

// The main display in X coordinates: the primary monitor, else the first, else the root window.
XRect mainDisplayRect(XcbConnection& c);

} // namespace platform::x11
