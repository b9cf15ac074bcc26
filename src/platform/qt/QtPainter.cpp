#include "platform/qt/QtPainter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace platform::qtbackend {

QtPainter::QtPainter(QPainter& painter, double height) : painter_(painter), height_(height) {}

void QtPainter::fillPath(const BezierPath& path, Color color, WindingRule rule) {
    auto flip = [this](Point p) {
        return QPointF(p.x, height_ - p.y);
    };
    QPainterPath qpath;
    qpath.setFillRule(rule == WindingRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    for (const auto& e : path.elements) {
        switch (e.op) {
        case BezierPath::Op::Move:
            qpath.moveTo(flip(e.p));
            break;
        case BezierPath::Op::Line:
            qpath.lineTo(flip(e.p));
            break;
        case BezierPath::Op::Curve:
            qpath.cubicTo(flip(e.c1), flip(e.c2), flip(e.p));
            break;
        case BezierPath::Op::Close:
            qpath.closeSubpath();
            break;
        }
    }
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, true);
    auto unit = [](double v) {
        return std::clamp(v, 0.0, 1.0);
    };
    painter_.fillPath(qpath, QColor::fromRgbF(unit(color.red), unit(color.green), unit(color.blue),
                                              unit(color.alpha)));
    painter_.restore();
}

} // namespace platform::qtbackend
