#pragma once

#include "platform/x11/XcbConnection.h"

#include <xcb/xcb.h>

#include <vector>

namespace platform::x11 {

// Stacking and shape requests for the program's own override-redirect windows. They are only
// sent: the caller flushes.

// The child of the root that holds the window (its frame under a reparenting window manager);
// 0 when the window does not exist.
xcb_window_t topLevelOf(XcbConnection& c, xcb_window_t window);
// Directly below a sibling (a child of the root).
void restackBelow(XcbConnection& c, xcb_window_t window, xcb_window_t sibling);
// Moves the window's top left corner, keeping its size; with raise, also above every other
// window, in the same request.
void moveTo(XcbConnection& c, xcb_window_t window, int x, int y, bool raise = false);
// Above every other window.
void raiseToTop(XcbConnection& c, xcb_window_t window);
// Just above the desktop window when there is one, else at the bottom of the stack.
void lowerAboveDesktop(XcbConnection& c, xcb_window_t window);
// Empty input shape: clicks and scrolling go to whatever lies beneath.
void setInputPassThrough(XcbConnection& c, xcb_window_t window, bool passThrough);
// Only the given rectangles (window pixels) are on screen; null restores the whole window.
void setBoundingShape(XcbConnection& c, xcb_window_t window,
                      const std::vector<xcb_rectangle_t>* rectangles);
// A compositing manager owns _NET_WM_CM_S<screen>; without one an ARGB window shows opaque.
bool hasCompositingManager(XcbConnection& c);

} // namespace platform::x11
