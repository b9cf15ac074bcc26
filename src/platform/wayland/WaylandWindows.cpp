#include "platform/wayland/WaylandWindows.h"

#include "platform/wayland/FocusTiming.h"
#include "platform/wayland/SwayWindowServer.h"
#include "platform/wayland/WaylandConnection.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace platform::wayland {

LayerWindow::LayerWindow(WaylandConnection& connection, Rect frame)
    : UnshownWindow(frame), connection_(connection) {
    WaylandConnection::Observer observer;
    observer.outputAdded = [this](const Output& output) {
        if (wantsNewOutputs())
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

LayerWindow::~LayerWindow() {
    observer_.reset();
    surfaces_.clear();
    connection_.flush();
}

std::size_t LayerWindow::surfaceCount() const {
    return static_cast<std::size_t>(std::count_if(surfaces_.begin(), surfaces_.end(),
                                                  [](const auto& s) { return !s->closed(); }));
}

bool LayerWindow::canShow() const {
    return connection_.isConnected() && connection_.layerShell() && connection_.shm();
}

void LayerWindow::dropClosed() {
    std::erase_if(surfaces_, [](const auto& s) { return s->closed(); });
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

LayerOverlayWindow::LayerOverlayWindow(WaylandConnection& connection, Rect frame,
                                       std::shared_ptr<const WindowServer> windows)
    : LayerWindow(connection, frame), windows_(std::move(windows)) {}

WindowPresentation LayerOverlayWindow::presentation() const {
    return role_ != Role::None && canShow() ? WindowPresentation::Window
                                            : WindowPresentation::Nothing;
}

void LayerOverlayWindow::drawDim(Painter& painter, Size size, wl_output* output) const {
    BezierPath path;
    const auto rect = [&path](double x, double y, double w, double h) {
        path.moveToPoint({x, y});
        path.lineToPoint({x + w, y});
        path.lineToPoint({x + w, y + h});
        path.lineToPoint({x, y + h});
        path.closePath();
    };
    rect(0, 0, size.width, size.height);
    if (hole_) {
        // An output the reading does not place is taken to lie at the layout's origin.
        int originX = 0;
        int originY = 0;
        for (const auto& o : connection_.outputs())
            if (o.output == output)
                for (const Place& place : places_)
                    if (!o.outputName.empty() && place.output == o.outputName) {
                        originX = place.x;
                        originY = place.y;
                    }
        // The layout's y runs down; the painter's runs up from the bottom edge.
        const double x = hole_->x - originX;
        const double top = hole_->y - originY;
        rect(x, size.height - (top + hole_->height), hole_->width, hole_->height);
    }
    painter.fillPath(path, backgroundColor(), WindingRule::EvenOdd);
}

void LayerOverlayWindow::drawCover(QImage& pixels) const {
    if (!contents_ || contents_->isNull())
        return;
    QPainter painter(&pixels);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, pixels.width(), pixels.height()), *contents_);
}

void LayerOverlayWindow::addSurface(wl_output* output) {
    std::unique_ptr<LayerSurface> surface;
    if (role_ == Role::Dim) {
        surface = std::make_unique<LayerSurface>(
            connection_, output, LayerSurface::Layer::Top, "tolvane-focus",
            [this, output](Painter& painter, Size size) { drawDim(painter, size, output); });
    } else {
        surface = std::make_unique<LayerSurface>(connection_, output, LayerSurface::Layer::Bottom,
                                                 "tolvane-desktop-cover", LayerSurface::Draw{});
        surface->drawPixels = [this](QImage& pixels) {
            drawCover(pixels);
        };
    }
    if (!surface->closed())
        surfaces_.push_back(std::move(surface));
}

void LayerOverlayWindow::show(Role role) {
    if (!canShow())
        return;
    std::erase_if(surfaces_, [](const auto& s) { return s->closed(); });
    if (role_ == role && !surfaces_.empty())
        return;
    surfaces_.clear();
    role_ = role;
    if (role == Role::Dim) {
        for (const auto& output : connection_.outputs())
            addSurface(output.output);
    } else if (!connection_.outputs().empty()) {
        // The main output: the one whose picture the window list tells, else the first.
        wl_output* main = connection_.outputs().front().output;
        const auto reading = windows_ ? windows_->snapshot(WindowListOptionOnScreenOnly) : nullptr;
        if (const auto* sway = dynamic_cast<const SwayWindowSnapshot*>(reading.get());
            sway && sway->tree() && !sway->tree()->outputs.empty())
            for (const auto& o : connection_.outputs())
                if (o.outputName == sway->tree()->outputs.front().name)
                    main = o.output;
        addSurface(main);
    }
}

void LayerOverlayWindow::redrawAll() {
    for (auto& surface : surfaces_)
        surface->redraw();
    // Sent now rather than before the loop sleeps: the dim follows the focus within the frame.
    connection_.flush();
}

void LayerOverlayWindow::setBackgroundColor(Color color) {
    if (color == backgroundColor())
        return;
    UnshownWindow::setBackgroundColor(color);
    if (role_ == Role::Dim)
        redrawAll();
}

void LayerOverlayWindow::setContentsImage(const Image& image) {
    auto picture = std::make_shared<QImage>(image.width, image.height, QImage::Format_ARGB32);
    if (image.isNull() ||
        image.pixels.size() < static_cast<std::size_t>(image.width) * image.height)
        picture = std::make_shared<QImage>();
    else
        for (int y = 0; y < image.height; ++y)
            std::copy_n(image.pixels.begin() + std::ptrdiff_t(y) * image.width, image.width,
                        reinterpret_cast<std::uint32_t*>(picture->scanLine(y)));
    contents_ = std::move(picture);
    if (role_ == Role::Cover)
        redrawAll();
}

void LayerOverlayWindow::orderFrontRegardless() {
    // Only a window below the ordinary ones has a layer of its own: the desktop cover.
    if (level() >= NormalWindowLevel)
        return;
    show(Role::Cover);
    connection_.flush();
}

void LayerOverlayWindow::orderOut() {
    role_ = Role::None;
    hole_.reset();
    surfaces_.clear();
    connection_.flush();
}

void LayerOverlayWindow::orderBelow(long windowNumber) {
    if (windows_)
        orderBelowListed(windowNumber, *windows_->snapshot(WindowListOptionOnScreenOnly));
}

void LayerOverlayWindow::orderBelowListed(long windowNumber, const WindowSnapshot& windows) {
    std::optional<Hole> hole;
    std::vector<Place> places;
    if (const auto* sway = dynamic_cast<const SwayWindowSnapshot*>(&windows)) {
        if (const auto r = sway->layoutRectOf(windowNumber))
            hole = Hole{r->x, r->y, r->width, r->height};
        if (sway->tree())
            for (const SwayOutput& o : sway->tree()->outputs)
                places.push_back(Place{o.name, o.rect.x, o.rect.y});
    }
    // A window the reading cannot place would be dimmed with the rest: no dim then.
    if (!hole) {
        orderOut();
        return;
    }
    const bool fresh = role_ != Role::Dim;
    show(Role::Dim);
    if (role_ != Role::Dim)
        return;
    if (!fresh && hole_ == hole && places_ == places)
        return;
    hole_ = hole;
    places_ = std::move(places);
    redrawAll();
    logFocusTiming("commit");
}

std::unique_ptr<Window> WaylandWindowFactory::createWindow(Rect contentRect, unsigned, int, bool) {
    if (!connection_ || !connection_->layerShell())
        return std::make_unique<UnshownWindow>(contentRect);
    return std::make_unique<LayerOverlayWindow>(*connection_, contentRect, windows_);
}

std::unique_ptr<Window> WaylandWindowFactory::createTintWindow(Rect contentRect, unsigned, int,
                                                               bool) {
    if (!connection_ || !connection_->layerShell())
        return std::make_unique<UnshownWindow>(contentRect);
    return std::make_unique<LayerTintWindow>(*connection_, contentRect);
}

} // namespace platform::wayland
