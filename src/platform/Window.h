#pragma once

#include "base/Geometry.h"
#include "platform/View.h"

#include <memory>
#include <string>

namespace platform {

class WindowSnapshot;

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

// What an ordered-in window actually puts on the screen.
enum class WindowPresentation {
    Nothing,    // hidden, or the desktop cannot show it (a translucent window without a compositor)
    Window,     // the window itself
    GammaRamps, // a tint drawn by the display's colour ramps instead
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
    // The same, for a window of a reading the caller holds, which may tell where it is.
    virtual void orderBelowListed(long windowNumber, const WindowSnapshot& /*windows*/) {
        orderBelow(windowNumber);
    }
    virtual bool isVisible() const = 0;
    // Whether ordering the window in would show it on this desktop now (a translucent window
    // needs a compositing manager, unless it can tint by other means).
    virtual bool canShow() const { return true; }
    // What the window shows now that it is ordered in (isVisible) or out.
    virtual WindowPresentation presentation() const {
        return isVisible() ? WindowPresentation::Window : WindowPresentation::Nothing;
    }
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
    // A window that tints the whole screen: where a translucent window cannot be shown, it may
    // tint by other means (the display's colour ramps).
    virtual std::unique_ptr<Window> createTintWindow(Rect contentRect, unsigned styleMask,
                                                     int backing, bool defer) {
        return createWindow(contentRect, styleMask, backing, defer);
    }
};

} // namespace platform
