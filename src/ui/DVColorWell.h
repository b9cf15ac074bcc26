#pragma once

#include "base/Geometry.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QPointer>

// A colour well: a swatch showing a colour that, pressed, opens the colour picker. Every change
// made in the picker, as the user drags, is sent as colorChanged. Setting the colour in code
// sends nothing.
class DVColorWell : public QAbstractButton {
    Q_OBJECT

public:
    explicit DVColorWell(QWidget* parent = nullptr);
    ~DVColorWell() override;

    platform::Color color() const { return color_; }
    void setColor(const platform::Color& color);

    // Opens (or brings forward) the picker, seeded with the well's colour.
    void activate();
    // The open picker, or null.
    QColorDialog* colorPanel() const { return panel_; }

    QSize sizeHint() const override;

signals:
    void colorChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    platform::Color color_ = platform::Color::black();
    QPointer<QColorDialog> panel_;
};
