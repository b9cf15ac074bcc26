#pragma once

#include "base/Geometry.h"
#include "platform/Painter.h"

#include <functional>

namespace platform {

// A drawn view inside one of the program's windows. The window calls drawRect when the view
// needs drawing; frame is in the window's coordinates (origin bottom left).
class View {
public:
    virtual ~View() = default;
    Rect frame() const { return frame_; }
    void setFrame(Rect frame) {
        frame_ = frame;
        setNeedsDisplay(true);
    }
    Rect bounds() const { return Rect{{0, 0}, frame_.size}; }
    void setNeedsDisplay(bool needs) {
        if (needs && onNeedsDisplay)
            onNeedsDisplay();
    }
    virtual void drawRect(Painter& painter, Rect dirtyRect) = 0;

    // Set by the window that holds the view.
    std::function<void()> onNeedsDisplay;

private:
    Rect frame_;
};

} // namespace platform
