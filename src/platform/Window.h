#pragma once

#include "platform/Geometry.h"
#include "platform/View.h"

#include <memory>
#include <string>

namespace platform {

// Window levels the program uses.
constexpr long NormalWindowLevel = 0;
constexpr long ScreenSaverWindowLevel = 1000;

// Collection behaviour bits.
enum WindowCollectionBehavior : unsigned {
    CanJoinAllSpaces = 1,
    MoveToActiveSpace = 2,
    Transient = 8,
    Stationary = 16,
};

// A borderless overlay window of the program. Created hidden.
class Window {
public:
    virtual ~Window() = default;
    virtual long windowNumber() const = 0;
    virtual Rect frame() const = 0;
    virtual void setFrame(Rect frame, bool display) = 0;
    virtual void setStyleMask(unsigned mask) = 0;
    virtual long level() const = 0;
    virtual void setLevel(long level) = 0;
    virtual void setCollectionBehavior(unsigned behavior) = 0;
    virtual void setOpaque(bool opaque) = 0;
    virtual void setBackgroundColor(Color color) = 0;
    virtual Color backgroundColor() const = 0;
    virtual void setIgnoresMouseEvents(bool ignores) = 0;
    virtual bool ignoresMouseEvents() const = 0;
    virtual void orderFrontRegardless() = 0;
    virtual void orderOut() = 0;
    // Places the window directly below the given window.
    virtual void orderBelow(long windowNumber) = 0;
    virtual bool isVisible() const = 0;
    // Contents: a picture scaled to fill the window.
    virtual void setContentsImage(const Image& image) = 0;
    // Adds a drawn view to the content view; the window keeps a reference while it lives.
    virtual void addSubview(std::shared_ptr<View> view) = 0;
};

class WindowFactory {
public:
    virtual ~WindowFactory() = default;
    virtual bool isAvailable() const = 0;
    virtual std::unique_ptr<Window> createWindow(Rect contentRect, unsigned styleMask, int backing,
                                                 bool defer) = 0;
};

} // namespace platform
