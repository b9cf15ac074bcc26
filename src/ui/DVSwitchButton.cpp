#include "ui/DVSwitchButton.h"

#include "platform/qt/QtPainter.h"
#include "ui/DVStyleKit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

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
    platform::qtbackend::QtPainter painter(qpainter, height());
    DVStyleKit::drawCanvas2WithFrame(painter,
                                     platform::Rect{{0, 0}, {double(width()), double(height())}},
                                     drawingValue(), isEnabled());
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
