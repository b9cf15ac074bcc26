#pragma once

#include <string>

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
// session, where each tool finds out for itself (focus mode asks for a compositing manager).
class DesktopLimits {
public:
    virtual ~DesktopLimits() = default;
    // Empty when the tool can work here; otherwise what this desktop lacks, as words that finish
    // "... needs " in an alert ("a layer above the windows (layer shell)").
    virtual std::string lackFor(DesktopTool /*tool*/) const { return {}; }
};

} // namespace platform
