#include "ui/DVSwitchButton.h"

#include "ui/DVStyleKit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

QColor toQColor(const platform::Color& color) {
    auto unit = [](double v) {
        return std::clamp(v, 0.0, 1.0);
    };
    return QColor::fromRgbF(float(unit(color.red)), float(unit(color.green)),
                            float(unit(color.blue)), float(unit(color.alpha)));
}

// The drawing kit's y-up drawing on the widget's y-down painter.
class SwitchPainter : public platform::Painter {
public:
    SwitchPainter(QPainter& painter, double height) : painter_(painter), height_(height) {
        painter_.setRenderHint(QPainter::Antialiasing, true);
        painter_.setRenderHint(QPainter::TextAntialiasing, true);
    }

    void fillPath(const platform::BezierPath& path, platform::Color color,
                  platform::WindingRule rule) override {
        QPainterPath qpath;
        qpath.setFillRule(rule == platform::WindingRule::EvenOdd ? Qt::OddEvenFill
                                                                 : Qt::WindingFill);
        for (const auto& e : path.elements) {
            switch (e.op) {
            case platform::BezierPath::Op::Move:
                qpath.moveTo(flip(e.p));
                break;
            case platform::BezierPath::Op::Line:
                qpath.lineTo(flip(e.p));
                break;
            case platform::BezierPath::Op::Curve:
                qpath.cubicTo(flip(e.c1), flip(e.c2), flip(e.p));
                break;
            case platform::BezierPath::Op::Close:
                qpath.closeSubpath();
                break;
            }
        }
        painter_.fillPath(qpath, toQColor(color));
    }

    void drawCenteredText(const std::string& text, platform::Rect rect,
                          const platform::TextStyle& style) override {
        painter_.save();
        QFont font = painter_.font();
        font.setPixelSize(std::max(1, int(style.fontSize + 0.5)));
        font.setBold(style.bold);
        painter_.setFont(font);
        painter_.setPen(toQColor(style.color));
        const QRectF box(rect.minX(), height_ - rect.maxY(), rect.size.width, rect.size.height);
        painter_.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(text));
        painter_.restore();
    }

private:
    QPointF flip(platform::Point p) const { return QPointF(p.x, height_ - p.y); }

    QPainter& painter_;
    double height_;
};

} // namespace

DVSwitchButton::DVSwitchButton(QWidget* parent) : QAbstractButton(parent) {
    setUp();
    setFixedSize(int(frameSize.width), int(frameSize.height));
    setState(0);
}

DVSwitchButton::DVSwitchButton(const QRect& frame, QWidget* parent) : QAbstractButton(parent) {
    setUp();
    setGeometry(frame);
    setState(0);
}

void DVSwitchButton::setUp() {
    // Checkable, so that a click runs the state cycle before the action goes out.
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("switch"));
}

void DVSwitchButton::setState(int state) {
    state_ = state == 1 || state == -1 ? state : 0;
    QAbstractButton::setChecked(state_ == 1);
    update();
}

double DVSwitchButton::drawingValue() const {
    const int shown = showState ? *showState : state_;
    if (shown == 1)
        return drawSwitchButtonOn;
    if (shown == -1)
        return drawSwitchButtonMixed;
    return drawSwitchButtonOff;
}

QSize DVSwitchButton::sizeHint() const {
    return QSize(int(frameSize.width), int(frameSize.height));
}

void DVSwitchButton::paintEvent(QPaintEvent*) {
    QPainter qpainter(this);
    SwitchPainter painter(qpainter, height());
    DVStyleKit::drawCanvas2WithFrame(painter,
                                     platform::Rect{{0, 0}, {double(width()), double(height())}},
                                     drawingValue(), isEnabled());
    // Keyboard users see where the focus is.
    if (hasFocus() && isEnabled()) {
        QPen ring(palette().color(QPalette::Highlight), 1.5);
        qpainter.setPen(ring);
        qpainter.setBrush(Qt::NoBrush);
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        qpainter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
}

void DVSwitchButton::beginPress() {
    pressedFromOff_ = false;
    if (isEnabled() && allowsMixedState_ && state_ == 0) {
        showState = 1;
        setState(-1);
        pressedFromOff_ = true;
    }
}

void DVSwitchButton::endPress() {
    showState.reset();
    // A press that did not end in a click leaves the switch as it was, not mixed.
    if (pressedFromOff_ && state_ == -1)
        setState(0);
    pressedFromOff_ = false;
    update();
}

void DVSwitchButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        beginPress();
    QAbstractButton::mousePressEvent(event);
}

void DVSwitchButton::mouseReleaseEvent(QMouseEvent* event) {
    QAbstractButton::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        endPress();
}

void DVSwitchButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat())
        beginPress();
    QAbstractButton::keyPressEvent(event);
}

void DVSwitchButton::keyReleaseEvent(QKeyEvent* event) {
    QAbstractButton::keyReleaseEvent(event);
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat())
        endPress();
}

void DVSwitchButton::nextCheckState() {
    if (state_ == 1)
        setState(0);
    else if (state_ == 0 && allowsMixedState_)
        setState(-1);
    else
        setState(1);
}
