#pragma once

#include "platform/Painter.h"

class QPainter;

namespace platform::qtbackend {

// Draws the program's y-up paths on a QPainter whose y axis points down; height is the height
// of the drawing, so that y = 0 lands on its bottom edge.
class QtPainter : public platform::Painter {
public:
    QtPainter(QPainter& painter, double height);
    void fillPath(const BezierPath& path, Color color, WindingRule rule) override;

private:
    QPainter& painter_;
    double height_;
};

} // namespace platform::qtbackend
