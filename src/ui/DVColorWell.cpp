#include "ui/DVColorWell.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>

namespace {

QColor toQColor(const platform::Color& c) {
    auto unit = [](double v) {
        return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
    };
    return QColor::fromRgbF(float(unit(c.red)), float(unit(c.green)), float(unit(c.blue)),
                            float(unit(c.alpha)));
}

platform::Color fromQColor(const QColor& c) {
    const QColor rgb = c.toRgb();
    return platform::Color{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

} // namespace

DVColorWell::DVColorWell(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("colour well"));
    connect(this, &QAbstractButton::clicked, this, &DVColorWell::activate);
}

DVColorWell::~DVColorWell() {
    delete panel_;
}

void DVColorWell::setColor(const platform::Color& color) {
    color_ = color;
    if (panel_)
        panel_->setCurrentColor(toQColor(color));
    update();
}

void DVColorWell::activate() {
    if (!panel_) {
        // A live picker without OK or Cancel: every change counts as it is made.
        panel_ = new QColorDialog(toQColor(color_), window());
        panel_->setOptions(QColorDialog::DontUseNativeDialog | QColorDialog::NoButtons);
        panel_->setWindowTitle(QStringLiteral("Colors"));
        panel_->setAttribute(Qt::WA_DeleteOnClose);
        connect(panel_, &QColorDialog::currentColorChanged, this, [this](const QColor& picked) {
            const platform::Color next = fromQColor(picked);
            if (next == color_)
                return;
            color_ = next;
            update();
            emit colorChanged();
        });
    }
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
}

QSize DVColorWell::sizeHint() const {
    return QSize(52, 28);
}

void DVColorWell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    const QRect swatch = rect().adjusted(6, 6, -6, -6);
    painter.setPen(QColor(0, 0, 0, 90));
    painter.setBrush(toQColor(color_));
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}
