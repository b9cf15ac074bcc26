#include "platform/qt/QtPainter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace platform::qtbackend {

QtPainter::QtPainter(QPainter& painter, double height) : painter_(painter), height_(height) {}

namespace {
QColor toQColor(const Color& color) {
    auto unit = [](double v) {
        return std::clamp(v, 0.0, 1.0);
    };
    return QColor::fromRgbF(unit(color.red), unit(color.green), unit(color.blue),
                            unit(color.alpha));
}
} // namespace

void QtPainter::drawCenteredText(const std::string& text, Rect rect, const TextStyle& style) {
    painter_.save();
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
    QFont font = painter_.font();
    font.setPixelSize(std::max(1, int(style.fontSize + 0.5)));
    font.setBold(style.bold);
    painter_.setFont(font);
    painter_.setPen(toQColor(style.color));
    const QRectF box(rect.minX(), height_ - rect.maxY(), rect.size.width, rect.size.height);
    painter_.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(text));
    painter_.restore();
}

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
    painter_.fillPath(qpath, toQColor(color));
    painter_.restore();
}

} // namespace platform::qtbackend
