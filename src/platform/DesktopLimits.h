#pragma once

#include <functional>
#include <string>
#include <utility>

namespace platform {

// The tools that need more of the desktop than a window of the program.
enum class DesktopTool {
    TintScreen,
    FocusMode,
    HideDesktopIcons,
    HighlightMouseCursor,
    ClipboardHistory,
    ClearFormatting,
};

// What the running desktop cannot give a tool. The default says nothing is missing, as on an X11
// session, where each tool finds out for itself (focus mode asks for a compositing manager), and
// it never changes.
class DesktopLimits {
public:
    virtual ~DesktopLimits() = default;
    // Empty when the tool can work here; otherwise what this desktop lacks, as words that finish
    // "... needs " in an alert ("a layer above the windows (layer shell)").
    virtual std::string lackFor(DesktopTool /*tool*/) const { return {}; }

    // Whether a window of the program (an alert) can still be shown on this desktop: false once
    // the compositor the program's windows go to has gone.
    virtual bool canShowWindows() const { return true; }
    // Keeps a notice that no window can show (the backend's log); the default drops it.
    virtual void logNotice(const std::string& /*text*/) const {}

    // Told when what this desktop can give may have changed (its compositor went away, or took
    // back something the tools use): a lackFor() that was empty may not be any more. Called on
    // the main thread, outside the desktop's own event handling, once per burst of changes.
    void setChangeHandler(std::function<void()> handler) { changeHandler_ = std::move(handler); }

protected:
    void tellChanged() const {
        // The handler may replace itself while it runs.
        if (auto handler = changeHandler_)
            handler();
    }

private:
    std::function<void()> changeHandler_;
};

} // namespace platform
