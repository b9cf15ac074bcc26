#pragma once

#include "platform/Geometry.h"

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

// The current drawing context of a view. Backends render into a window or an image.
class Painter {
public:
    virtual ~Painter() = default;
    virtual void fillPath(const BezierPath& path, Color color, WindingRule rule) = 0;
};

} // namespace platform
