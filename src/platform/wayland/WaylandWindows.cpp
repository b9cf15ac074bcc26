#include "platform/wayland/WaylandWindows.h"

#include "platform/wayland/WaylandConnection.h"

#include <algorithm>

namespace platform::wayland {

LayerTintWindow::LayerTintWindow(WaylandConnection& connection, Rect frame)
    : UnshownWindow(frame), connection_(connection) {
    WaylandConnection::Observer observer;
    observer.outputAdded = [this](const Output& output) {
        if (visible_)
            addSurface(output.output);
    };
    observer.outputRemoved = [this](const Output& output) {
        std::erase_if(surfaces_, [&](const auto& s) { return s->output() == output.output; });
    };
    // Nothing is left to draw on; the proxies are freed here only.
    observer.lost = [this] {
        surfaces_.clear();
    };
    observer_ = connection_.observe(std::move(observer));
}

LayerTintWindow::~LayerTintWindow() {
    observer_.reset();
    surfaces_.clear();
    connection_.flush();
}

std::size_t LayerTintWindow::surfaceCount() const {
    return static_cast<std::size_t>(std::count_if(surfaces_.begin(), surfaces_.end(),
                                                  [](const auto& s) { return !s->closed(); }));
}

bool LayerTintWindow::canShow() const {
    return connection_.isConnected() && connection_.layerShell() && connection_.shm();
}

WindowPresentation LayerTintWindow::presentation() const {
    return visible_ && canShow() ? WindowPresentation::Window : WindowPresentation::Nothing;
}

void LayerTintWindow::setBackgroundColor(Color color) {
    if (color == backgroundColor())
        return;
    UnshownWindow::setBackgroundColor(color);
    dropClosed();
    for (auto& surface : surfaces_)
        surface->redraw();
}

void LayerTintWindow::addSurface(wl_output* output) {
    auto surface = std::make_unique<LayerSurface>(
        connection_, output, LayerSurface::Layer::Overlay, "tolvane-tint",
        [this](Painter& painter, Size size) {
            BezierPath whole;
            whole.moveToPoint({0, 0});
            whole.lineToPoint({size.width, 0});
            whole.lineToPoint({size.width, size.height});
            whole.lineToPoint({0, size.height});
            whole.closePath();
            painter.fillPath(whole, backgroundColor(), WindingRule::NonZero);
        });
    if (!surface->closed())
        surfaces_.push_back(std::move(surface));
}

void LayerTintWindow::dropClosed() {
    std::erase_if(surfaces_, [](const auto& s) { return s->closed(); });
}

void LayerTintWindow::orderFrontRegardless() {
    if (!canShow())
        return;
    dropClosed();
    if (!visible_) {
        visible_ = true;
        for (const auto& output : connection_.outputs())
            addSurface(output.output);
    }
    connection_.flush();
}

void LayerTintWindow::orderOut() {
    visible_ = false;
    surfaces_.clear();
    connection_.flush();
}

std::unique_ptr<Window> WaylandWindowFactory::createWindow(Rect contentRect, unsigned, int, bool) {
    return std::make_unique<UnshownWindow>(contentRect);
}

std::unique_ptr<Window> WaylandWindowFactory::createTintWindow(Rect contentRect, unsigned, int,
                                                               bool) {
    if (!connection_ || !connection_->layerShell())
        return std::make_unique<UnshownWindow>(contentRect);
    return std::make_unique<LayerTintWindow>(*connection_, contentRect);
}

} // namespace platform::wayland
