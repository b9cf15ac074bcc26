#include "ui/DVStyleKit.h"

#include <array>
#include <cmath>
#include <numbers>

namespace {

struct PaletteEntry {
    const char* name;
    platform::Color color;
};

constexpr std::array<PaletteEntry, 7> ringPalette{{
    {"Black Color", {0, 0, 0, 1}},
    {"White Color", {1, 1, 1, 1}},
    {"Green Color", {0.125, 0.596, 0.267, 1}},
    {"Blue Color", {0.145, 0.475, 0.8, 1}},
    {"Red Color", {0.937, 0.212, 0.227, 1}},
    {"Orange Color", {0.988, 0.42, 0.039, 1}},
    {"Yellow Color", {0.918, 0.694, 0.071, 1}},
}};

// A point given as fractions of the frame, measured from its minimum corner.
platform::Point at(const platform::Rect& frame, double fx, double fy) {
    return {frame.minX() + fx * frame.size.width, frame.minY() + fy * frame.size.height};
}

double angleOf(double fx, double fy) {
    return std::atan2(fy - 0.5, fx - 0.5);
}

// Appends one cubic arc of the ellipse of the given radius (a fraction of the frame) centred in
// the frame, from `start` at angle `from` to `end` at angle `to`.
void appendArc(platform::BezierPath& path, const platform::Rect& frame, double radius,
               platform::Point start, double from, platform::Point end, double to) {
    const double k = 4.0 / 3.0 * std::tan((to - from) / 4.0) * radius;
    const platform::Point c1 =
        at(frame, start.x - k * std::sin(from), start.y + k * std::cos(from));
    const platform::Point c2 = at(frame, end.x + k * std::sin(to), end.y - k * std::cos(to));
    path.curveToPoint(at(frame, end.x, end.y), c1, c2);
}

// A closed ellipse through the given points (fractions of the frame), one arc between each
// neighbouring pair; the direction follows the order of the points.
template <std::size_t N>
void appendEllipse(platform::BezierPath& path, const platform::Rect& frame, double radius,
                   const std::array<platform::Point, N>& points, bool counterClockwise) {
    path.moveToPoint(at(frame, points[0].x, points[0].y));
    double from = angleOf(points[0].x, points[0].y);
    for (std::size_t i = 1; i <= N; ++i) {
        const platform::Point& end = points[i % N];
        double to = angleOf(end.x, end.y);
        // Unwind so that every arc turns the same way and less than half a turn.
        while (counterClockwise && to <= from)
            to += 2 * std::numbers::pi;
        while (!counterClockwise && to >= from)
            to -= 2 * std::numbers::pi;
        appendArc(path, frame, radius, points[i - 1], from, end, to);
        from = to;
    }
    path.closePath();
}

} // namespace

platform::Color DVStyleKit::ringPaletteColor(const std::string& ringColor) {
    for (const auto& entry : ringPalette)
        if (ringColor == entry.name)
            return entry.color;
    return platform::Color::black();
}

void DVStyleKit::drawRingWithFrame(platform::Painter& painter, platform::Rect frame,
                                   const std::string& ringColor) {
    platform::BezierPath ring;
    // Inner edge: 80 % of the frame, counter-clockwise; its quarter arcs come out with control
    // points at 0.27909 / 0.72091 of the frame.
    appendEllipse(ring, frame, 0.4,
                  std::array<platform::Point, 5>{
                      {{0.5, 0.9}, {0.1, 0.5}, {0.29146, 0.1586}, {0.5, 0.1}, {0.9, 0.5}}},
                  true);
    // Outer edge: inscribed in the frame, clockwise (control points at 0.22386 / 0.77614).
    appendEllipse(ring, frame, 0.5,
                  std::array<platform::Point, 5>{
                      {{1.0, 0.5}, {0.5, 0.0}, {0.20101, 0.09921}, {0.0, 0.5}, {0.5, 1.0}}},
                  false);
    // The opposite directions leave the inside empty under the non-zero rule.
    painter.fillPath(ring, ringPaletteColor(ringColor), platform::WindingRule::NonZero);
}
