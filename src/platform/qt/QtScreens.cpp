#include "platform/qt/QtScreens.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform::qtbackend {

std::optional<Rect> QtScreens::mainDisplayBounds() const {
    const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen)
        return std::nullopt;
    const QRect geometry = screen->geometry();
    if (geometry.isEmpty())
        return std::nullopt;
    return Rect{{0, 0}, {double(geometry.width()), double(geometry.height())}};
}

std::optional<Rect> QtScreens::mainScreenFrame() const {
    return mainDisplayBounds();
}

} // namespace platform::qtbackend
