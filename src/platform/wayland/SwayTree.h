#pragma once

#include "base/Geometry.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform::wayland {

// A rectangle of sway's layout: top-left origin, y down, in layout (logical) pixels.
struct LayoutRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const LayoutRect&) const = default;
    bool contains(int px, int py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

// One application window of the tree (a tiled or floating leaf container).
struct SwayWindow {
    long id = 0;
    LayoutRect rect;
    std::optional<pid_t> pid;
    std::optional<std::string> name;  // the title
    std::optional<std::string> appId; // app_id, or an X11 window's class
    bool floating = false;
    bool fullscreen = false;
    bool focused = false;
    bool operator==(const SwayWindow&) const = default;
};

struct SwayOutput {
    std::string name;
    LayoutRect rect;
};

// What the focus dim needs of GET_TREE: the windows on the visible workspaces, front to back
// (the focused window first, then by how recently each was focused), and the outputs in the
// compositor's order.
struct SwayTree {
    std::vector<SwayWindow> windows;
    std::vector<SwayOutput> outputs;
    // The topmost window at a layout point: fullscreen, then floating, then tiled; 0 when none.
    long windowAt(int x, int y) const;
    const SwayWindow* find(long id) const;
};

// Reads the JSON answer of GET_TREE; absent when it is not a tree.
std::optional<SwayTree> parseSwayTree(std::string_view json);

} // namespace platform::wayland
