#pragma once

#include "platform/Geometry.h"

#include <string>
#include <vector>

namespace platform {

// A vector path as data: moves, lines, cubic curves and closes, in the drawing's coordinates
// (origin bottom left, y up).
struct BezierPath {
    enum class Op { Move, Line, Curve, Close };
    struct Element {
        Op op;
        Point p;  // end point
        Point c1; // control points (curves only)
        Point c2;
    };
    std::vector<Element> elements;

    void moveToPoint(Point p) { elements.push_back({Op::Move, p, {}, {}}); }
    void lineToPoint(Point p) { elements.push_back({Op::Line, p, {}, {}}); }
    void curveToPoint(Point p, Point c1, Point c2) { elements.push_back({Op::Curve, p, c1, c2}); }
    void closePath() { elements.push_back({Op::Close, {}, {}, {}}); }
};

enum class WindingRule { NonZero, EvenOdd };

// How a label is set: the system font at a size in points, bold or not, in one colour.
struct TextStyle {
    double fontSize = 13;
    bool bold = false;
    Color color = Color::black();
};

// The current drawing context of a view. Backends render into a window or an image.
class Painter {
public:
    virtual ~Painter() = default;
    virtual void fillPath(const BezierPath& path, Color color, WindingRule rule) = 0;
    // One line of text centred in rect, both ways. Painters that set no text draw nothing.
    virtual void drawCenteredText(const std::string& /*text*/, Rect /*rect*/,
                                  const TextStyle& /*style*/) {}
};

} // namespace platform
