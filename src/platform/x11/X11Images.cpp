#include "platform/x11/X11Images.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform::x11 {

std::optional<Image> drawableImage(XcbConnection& c, xcb_drawable_t drawable,
                                   std::optional<XRect> crop) {
    auto geometry = c.wait<xcb_get_geometry_reply>(c.send(xcb_get_geometry(c.get(), drawable)));
    if (!geometry || (geometry->depth != 24 && geometry->depth != 32))
        return std::nullopt;
    XRect area{0, 0, geometry->width, geometry->height};
    if (crop) {
        const int x0 = std::max(0, crop->x), y0 = std::max(0, crop->y);
        const int x1 = std::min<int>(geometry->width, crop->x + crop->width);
        const int y1 = std::min<int>(geometry->height, crop->y + crop->height);
        area = XRect{x0, y0, x1 - x0, y1 - y0};
    }
    // The request carries 16-bit signed offsets, and a picture beyond 2^26 pixels (256 MB) is
    // not something to hold in memory for a desktop cover.
    constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;
    if (area.width <= 0 || area.height <= 0 || area.x > INT16_MAX || area.y > INT16_MAX ||
        std::uint64_t(area.width) * std::uint64_t(area.height) > kMaxPixels)
        return std::nullopt;
    auto reply = c.wait<xcb_get_image_reply>(
        c.send(xcb_get_image(c.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, area.x, area.y,
                             area.width, area.height, ~0u)));
    if (!reply)
        return std::nullopt;
    const int length = xcb_get_image_data_length(reply.get());
    const uint8_t* data = xcb_get_image_data(reply.get());
    // Depths 24 and 32 use 32 bits per pixel; rows carry no padding at that size.
    if (length < 0 || std::uint64_t(length) < std::uint64_t(area.width) * area.height * 4)
        return std::nullopt;
    const bool lsbFirst = xcb_get_setup(c.get())->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    Image image;
    image.width = area.width;
    image.height = area.height;
    image.pixels.resize(size_t(area.width) * area.height);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint8_t* p = data + i * 4;
        uint32_t v =
            lsbFirst ? (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0])
                     : (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
        if (reply->depth == 24)
            v |= 0xFF000000u;
        image.pixels[i] = v;
    }
    return image;
}

} // namespace platform::x11
