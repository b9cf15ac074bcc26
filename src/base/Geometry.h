#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// Screen coordinates follow the program's convention: origin at the bottom left of the main
// display, y growing upwards. Backends convert to and from their own (X11: top left, y down).
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;
    bool operator==(const Rect&) const = default;
    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
};

// A colour object: components are fractions in sRGB.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    bool operator==(const Color&) const = default;
    // Keeps the colour, replaces its alpha.
    Color withAlphaComponent(double a) const { return Color{red, green, blue, a}; }
    static Color black() { return Color{0, 0, 0, 1}; }
    static Color clear() { return Color{0, 0, 0, 0}; }
};

// A plain ARGB32 (premultiplied not assumed) picture, row-major, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    bool isNull() const { return width <= 0 || height <= 0 || pixels.empty(); }
};

} // namespace platform
