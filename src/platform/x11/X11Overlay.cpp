#include "platform/x11/X11Overlay.h"

#include "platform/x11/X11Stack.h"

#include <xcb/shape.h>

#include <string>

namespace platform::x11 {

xcb_window_t topLevelOf(XcbConnection& c, xcb_window_t window) {
    xcb_window_t current = window;
    for (int depth = 0; depth < 8 && current; ++depth) {
        auto reply = c.wait<xcb_query_tree_reply>(c.send(xcb_query_tree(c.get(), current)));
        if (!reply)
            return 0;
        if (reply->parent == reply->root || reply->parent == XCB_WINDOW_NONE)
            return current == reply->root ? 0 : current;
        current = reply->parent;
    }
    return 0;
}

void restackBelow(XcbConnection& c, xcb_window_t window, xcb_window_t sibling) {
    const uint32_t values[] = {sibling, XCB_STACK_MODE_BELOW};
    xcb_configure_window(c.get(), window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                         values);
}

void moveTo(XcbConnection& c, xcb_window_t window, int x, int y, bool raise) {
    const uint32_t values[] = {uint32_t(x), uint32_t(y), XCB_STACK_MODE_ABOVE};
    xcb_configure_window(c.get(), window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                             (raise ? XCB_CONFIG_WINDOW_STACK_MODE : 0),
                         values);
}

void raiseToTop(XcbConnection& c, xcb_window_t window) {
    const uint32_t values[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(c.get(), window, XCB_CONFIG_WINDOW_STACK_MODE, values);
}

void lowerAboveDesktop(XcbConnection& c, xcb_window_t window) {
    const xcb_atom_t desktopType = c.atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    if (auto stack = readStack(c)) {
        for (const StackEntry& e : stack->entries) {
            if (e.frame == window)
                continue;
            for (xcb_atom_t type : e.types) {
                if (type == desktopType) {
                    const uint32_t values[] = {e.frame, XCB_STACK_MODE_ABOVE};
                    xcb_configure_window(c.get(), window,
                                         XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                                         values);
                    return;
                }
            }
        }
    }
    const uint32_t values[] = {XCB_STACK_MODE_BELOW};
    xcb_configure_window(c.get(), window, XCB_CONFIG_WINDOW_STACK_MODE, values);
}

void setInputPassThrough(XcbConnection& c, xcb_window_t window, bool passThrough) {
    if (!c.hasShape())
        return;
    if (passThrough)
        xcb_shape_rectangles(c.get(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                             XCB_CLIP_ORDERING_UNSORTED, window, 0, 0, 0, nullptr);
    else
        xcb_shape_mask(c.get(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, window, 0, 0, XCB_NONE);
}

void setBoundingShape(XcbConnection& c, xcb_window_t window,
                      const std::vector<xcb_rectangle_t>* rectangles) {
    if (!c.hasShape())
        return;
    if (rectangles)
        xcb_shape_rectangles(c.get(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                             XCB_CLIP_ORDERING_UNSORTED, window, 0, 0, rectangles->size(),
                             rectangles->data());
    else
        xcb_shape_mask(c.get(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window, 0, 0, XCB_NONE);
}

bool hasCompositingManager(XcbConnection& c) {
    const xcb_atom_t selection = c.atom("_NET_WM_CM_S" + std::to_string(c.screenNumber()));
    if (selection == XCB_ATOM_NONE)
        return false;
    auto reply =
        c.wait<xcb_get_selection_owner_reply>(c.send(xcb_get_selection_owner(c.get(), selection)));
    const bool present = reply && reply->owner != XCB_WINDOW_NONE;
    return present;
}

} // namespace platform::x11
