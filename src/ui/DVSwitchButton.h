#pragma once

#include "base/Geometry.h"

#include <QAbstractButton>

#include <optional>

// The on/off switch: a button with the state 0 (off), 1 (on) or -1 (mixed), painted whole by
// DVStyleKit. Its action is the clicked signal.
class DVSwitchButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(int state READ state WRITE setState)
    Q_PROPERTY(bool allowsMixedState READ allowsMixedState WRITE setAllowsMixedState)

public:
    const platform::Size frameSize{58, 24};
    const double drawSwitchButtonOff = 0.0;
    const double drawSwitchButtonOn = 1.0;
    const double drawSwitchButtonMixed = 2.0;
    // A state shown instead of the real one while the mouse is pressed.
    std::optional<int> showState;

    // Made in code or from a layout: 58 x 24 and off.
    explicit DVSwitchButton(QWidget* parent = nullptr);
    // With a frame of its own, whose size is kept; off.
    DVSwitchButton(const QRect& frame, QWidget* parent);

    int state() const { return state_; }
    void setState(int state);
    bool allowsMixedState() const { return allowsMixedState_; }
    void setAllowsMixedState(bool allows) { allowsMixedState_ = allows; }

    // The drawing value of the state shown now.
    double drawingValue() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // The button's state cycle: on -> off -> mixed -> on, or on <-> off without mixed.
    void nextCheckState() override;

private:
    void setUp();
    // Shows on from the press of an off three-state switch, so a click ends on.
    void beginPress();
    void endPress();

    int state_ = 0;
    bool allowsMixedState_ = false;
    bool pressedFromOff_ = false;
};
