#pragma once

#include "platform/Painter.h"
#include "platform/wayland/ShmBuffer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QImage;
struct wl_output;
struct wl_surface;
struct zwlr_layer_surface_v1;

namespace platform::wayland {

class WaylandConnection;

// One surface of the program in a layer of one output, covering the whole output, taking no
// input (clicks reach what is under it) and no keyboard. It draws through the program's painter
// into shared-memory buffers whenever the compositor tells its size or redraw() is asked.
class LayerSurface {
public:
    enum class Layer : std::uint32_t { Background = 0, Bottom = 1, Top = 2, Overlay = 3 };
    // Draws the whole surface, `size` in surface pixels (y up, as the program's views draw).
    using Draw = std::function<void(Painter& painter, Size size)>;

    // With a `pixel` of its own, the surface is one pixel in the output's top left corner
    // instead of the whole output.
    LayerSurface(WaylandConnection& connection, wl_output* output, Layer layer,
                 const std::string& role, Draw draw, bool pixel = false);
    ~LayerSurface();
    LayerSurface(const LayerSurface&) = delete;
    LayerSurface& operator=(const LayerSurface&) = delete;

    wl_output* output() const { return output_; }
    wl_surface* surface() const { return surface_; }
    // The compositor took the surface away (its output went, or it would not place it).
    bool closed() const { return closed_; }
    // Has been given its size and shows what it drew.
    bool shown() const { return shown_; }
    void redraw();
    // Draws the surface's pixels directly instead of through the painter (a picture), when set.
    std::function<void(QImage& pixels)> drawPixels;

    static void onConfigure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial,
                            std::uint32_t width, std::uint32_t height);
    static void onClosed(void* data, zwlr_layer_surface_v1*);

private:
    ShmBuffer* freeBuffer();

    WaylandConnection& connection_;
    wl_output* output_ = nullptr;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layerSurface_ = nullptr;
    Draw draw_;
    int width_ = 0;
    int height_ = 0;
    bool closed_ = false;
    bool shown_ = false;
    // A change came while every buffer was with the compositor.
    bool pending_ = false;
    // At most two: one the compositor may be reading, one being drawn.
    std::vector<std::unique_ptr<ShmBuffer>> buffers_;
};

} // namespace platform::wayland
