#pragma once

#include "platform/Window.h"
#include "platform/WindowServer.h"
#include "platform/wayland/LayerSurface.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::wayland {

class WaylandConnection;

// A window of the program that a Wayland desktop has no place for (an overlay the compositor
// cannot be asked to keep above the others): it keeps what it is told and never maps.
class UnshownWindow : public Window {
public:
    explicit UnshownWindow(Rect frame) : frame_(frame) {}
    long windowNumber() const override { return 0; }
    Rect frame() const override { return frame_; }
    void setFrame(Rect frame, bool) override { frame_ = frame; }
    void setStyleMask(unsigned) override {}
    long level() const override { return level_; }
    void setLevel(long level) override { level_ = level; }
    void setCollectionBehavior(unsigned) override {}
    void setOpaque(bool) override {}
    void setBackgroundColor(Color color) override { background_ = color; }
    Color backgroundColor() const override { return background_; }
    void setIgnoresMouseEvents(bool ignores) override { ignoresMouse_ = ignores; }
    bool ignoresMouseEvents() const override { return ignoresMouse_; }
    void orderFrontRegardless() override {}
    void orderOut() override {}
    void orderBelow(long) override {}
    bool isVisible() const override { return false; }
    bool canShow() const override { return false; }
    void setContentsImage(const Image&) override {}
    void addSubview(std::shared_ptr<View>) override {}

private:
    Rect frame_;
    long level_ = NormalWindowLevel;
    Color background_ = Color::clear();
    bool ignoresMouse_ = false;
};

// What the program's layer-shell windows share: a surface per output it lies on, dropped with
// its output or with the connection, and the connection flushed once they are gone.
class LayerWindow : public UnshownWindow {
public:
    LayerWindow(WaylandConnection& connection, Rect frame);
    ~LayerWindow() override;

    bool canShow() const override;

    // The surfaces now on screen, for tests.
    std::size_t surfaceCount() const;

protected:
    // Whether an output that comes now gets a surface of its own.
    virtual bool wantsNewOutputs() const = 0;
    virtual void addSurface(wl_output* output) = 0;
    void dropClosed();

    WaylandConnection& connection_;
    std::vector<std::unique_ptr<LayerSurface>> surfaces_;

private:
    std::shared_ptr<void> observer_;
};

// The screen tint on a Wayland desktop: one overlay-layer surface on every output, the output's
// full size, taking no input, filled with the background colour. Outputs that come while it is
// shown get a surface; those that go take theirs along.
class LayerTintWindow : public LayerWindow {
public:
    LayerTintWindow(WaylandConnection& connection, Rect frame) : LayerWindow(connection, frame) {}

    void setBackgroundColor(Color color) override;
    void orderFrontRegardless() override;
    void orderOut() override;
    bool isVisible() const override { return visible_; }
    WindowPresentation presentation() const override;

private:
    bool wantsNewOutputs() const override { return visible_; }
    void addSurface(wl_output* output) override;

    bool visible_ = false;
};

// An overlay of the program that becomes what it is asked to be, in a layer of the compositor:
// - placed below a window (the focus dim): a top-layer surface on every output, filled with the
//   background colour except for a clear hole over that window, taking no input;
// - ordered in below the ordinary windows (the desktop cover, one above the desktop icons'
//   level): a bottom-layer surface on the main output showing the contents picture.
// Anything else (the cursor ring) has no safe place on a Wayland desktop and never maps.
class LayerOverlayWindow : public LayerWindow {
public:
    // `windows` tells where a window is when the dim is placed without a reading; may be null.
    LayerOverlayWindow(WaylandConnection& connection, Rect frame,
                       std::shared_ptr<const WindowServer> windows);

    void setBackgroundColor(Color color) override;
    void orderFrontRegardless() override;
    void orderOut() override;
    void orderBelow(long windowNumber) override;
    void orderBelowListed(long windowNumber, const WindowSnapshot& windows) override;
    bool isVisible() const override { return role_ != Role::None; }
    WindowPresentation presentation() const override;
    void setContentsImage(const Image& image) override;

    // What tests look at (besides the surfaces): the hole, in layout coordinates.
    struct Hole {
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Hole&) const = default;
    };
    std::optional<Hole> hole() const { return hole_; }
    // Where each output lies in the layout, by name, as the last reading told.
    struct Place {
        std::string output;
        int x = 0, y = 0;
        bool operator==(const Place&) const = default;
    };

private:
    enum class Role { None, Dim, Cover };
    // The cover stays on the main output; the dim lies on every one.
    bool wantsNewOutputs() const override { return role_ == Role::Dim; }
    void addSurface(wl_output* output) override;
    void show(Role role);
    void redrawAll();
    void drawDim(Painter& painter, Size size, wl_output* output) const;
    void drawCover(QImage& pixels) const;

    std::shared_ptr<const WindowServer> windows_;
    Role role_ = Role::None;
    std::optional<Hole> hole_;
    std::vector<Place> places_;
    std::shared_ptr<QImage> contents_;
};

// Windows on a Wayland desktop: the tint, the focus dim and the desktop cover where the
// compositor offers the layer shell; the ring has no safe place here and never maps.
class WaylandWindowFactory : public WindowFactory {
public:
    explicit WaylandWindowFactory(std::shared_ptr<WaylandConnection> connection,
                                  std::shared_ptr<const WindowServer> windows = nullptr)
        : connection_(std::move(connection)), windows_(std::move(windows)) {}
    bool isAvailable() const override { return true; }
    std::unique_ptr<Window> createWindow(Rect contentRect, unsigned, int, bool) override;
    std::unique_ptr<Window> createTintWindow(Rect contentRect, unsigned, int, bool) override;

private:
    std::shared_ptr<WaylandConnection> connection_;
    std::shared_ptr<const WindowServer> windows_;
};

} // namespace platform::wayland
