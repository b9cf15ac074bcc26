#pragma once

#include "base/Geometry.h"
#include "platform/x11/X11Stack.h"

#include <optional>

namespace platform::x11 {

// The picture of a window or pixmap as ARGB32, or of the part within crop (clipped to the
// drawable); absent when it cannot be read.
std::optional<Image> drawableImage(XcbConnection& c, xcb_drawable_t drawable,
                                   std::optional<XRect> crop);

} // namespace platform::x11
