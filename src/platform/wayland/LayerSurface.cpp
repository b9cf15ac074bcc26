#include "platform/wayland/LayerSurface.h"

#include "platform/qt/QtPainter.h"
#include "platform/wayland/WaylandConnection.h"
#include "wayland/wlr-layer-shell-unstable-v1-client.h"

#include <QImage>
#include <QPainter>

#include <wayland-client.h>

#include <algorithm>

namespace platform::wayland {

namespace {
const zwlr_layer_surface_v1_listener layerListener{&LayerSurface::onConfigure,
                                                   &LayerSurface::onClosed};
constexpr std::size_t maxBuffers = 2;
} // namespace

LayerSurface::LayerSurface(WaylandConnection& connection, wl_output* output, Layer layer,
                           const std::string& role, Draw draw, bool pixel)
    : connection_(connection), output_(output), draw_(std::move(draw)) {
    if (!connection.isConnected() || !connection.compositor() || !connection.layerShell()) {
        closed_ = true;
        return;
    }
    surface_ = wl_compositor_create_surface(connection.compositor());
    layerSurface_ = zwlr_layer_shell_v1_get_layer_surface(
        connection.layerShell(), surface_, output, static_cast<std::uint32_t>(layer), role.c_str());
    zwlr_layer_surface_v1_add_listener(layerSurface_, &layerListener, this);
    if (pixel) {
        zwlr_layer_surface_v1_set_anchor(layerSurface_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                            ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
        zwlr_layer_surface_v1_set_size(layerSurface_, 1, 1);
    } else {
        // Anchored to all four edges with no size of its own: the compositor gives the output's.
        zwlr_layer_surface_v1_set_anchor(layerSurface_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                            ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                            ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                            ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_size(layerSurface_, 0, 0);
    }
    // Over panels and bars too, pushing none of them aside.
    zwlr_layer_surface_v1_set_exclusive_zone(layerSurface_, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        layerSurface_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    wl_region* nowhere = wl_compositor_create_region(connection.compositor());
    wl_surface_set_input_region(surface_, nowhere);
    wl_region_destroy(nowhere);
    wl_surface_commit(surface_);
}

LayerSurface::~LayerSurface() {
    buffers_.clear();
    if (layerSurface_)
        zwlr_layer_surface_v1_destroy(layerSurface_);
    if (surface_)
        wl_surface_destroy(surface_);
}

void LayerSurface::onConfigure(void* data, zwlr_layer_surface_v1* layerSurface,
                               std::uint32_t serial, std::uint32_t width, std::uint32_t height) {
    auto* self = static_cast<LayerSurface*>(data);
    zwlr_layer_surface_v1_ack_configure(layerSurface, serial);
    const int w = static_cast<int>(std::min<std::uint32_t>(width, 16384));
    const int h = static_cast<int>(std::min<std::uint32_t>(height, 16384));
    // The compositor configures again at every rearrangement; the same size keeps the picture.
    if (self->shown_ && w == self->width_ && h == self->height_) {
        wl_surface_commit(self->surface_);
        return;
    }
    self->width_ = w;
    self->height_ = h;
    self->redraw();
}

void LayerSurface::onClosed(void* data, zwlr_layer_surface_v1*) {
    auto* self = static_cast<LayerSurface*>(data);
    self->closed_ = true;
    self->shown_ = false;
}

ShmBuffer* LayerSurface::freeBuffer() {
    // Pictures of another size are of no more use once the compositor has let go of them.
    std::erase_if(buffers_, [this](const auto& b) {
        return !b->busy() && (b->width() != width_ || b->height() != height_);
    });
    for (auto& b : buffers_)
        if (!b->busy())
            return b.get();
    if (buffers_.size() >= maxBuffers)
        return nullptr;
    auto buffer = std::make_unique<ShmBuffer>(connection_.shm(), width_, height_);
    if (!buffer->valid())
        return nullptr;
    buffer->onReleased = [this] {
        if (pending_) {
            pending_ = false;
            redraw();
        }
    };
    buffers_.push_back(std::move(buffer));
    return buffers_.back().get();
}

void LayerSurface::redraw() {
    if (closed_ || width_ <= 0 || height_ <= 0 || !connection_.isConnected())
        return;
    ShmBuffer* buffer = freeBuffer();
    if (!buffer) {
        // Both are with the compositor: drawn into the first one it gives back.
        pending_ = true;
        return;
    }
    QImage image = buffer->image();
    image.fill(Qt::transparent);
    if (drawPixels) {
        drawPixels(image);
    } else {
        QPainter qpainter(&image);
        qtbackend::QtPainter painter(qpainter, height_);
        draw_(painter, Size{static_cast<double>(width_), static_cast<double>(height_)});
    }
    wl_surface_attach(surface_, buffer->buffer(), 0, 0);
    wl_surface_damage(surface_, 0, 0, width_, height_);
    wl_surface_commit(surface_);
    buffer->markBusy();
    shown_ = true;
}

} // namespace platform::wayland
