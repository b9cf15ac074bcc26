#include "platform/wayland/WaylandLimits.h"

#include "platform/wayland/WaylandConnection.h"

namespace platform::wayland {

WaylandLimits::WaylandLimits(std::shared_ptr<WaylandConnection> connection,
                             std::function<bool()> clipboardReady)
    : connection_(std::move(connection)), clipboardReady_(std::move(clipboardReady)) {}

std::string WaylandLimits::lackFor(DesktopTool tool) const {
    const bool connected = connection_ && connection_->isConnected();
    if (!connected && tool != DesktopTool::HighlightMouseCursor)
        return "a connection to the Wayland compositor, and this desktop's compositor does not "
               "answer";
    switch (tool) {
    case DesktopTool::TintScreen:
        if (connection_->layerShell() && connection_->shm())
            return {};
        return "a layer above every window (the layer shell, zwlr_layer_shell_v1), which this "
               "desktop does not offer";
    case DesktopTool::FocusMode:
    case DesktopTool::HideDesktopIcons: {
        const bool layers = connection_->layerShell() && connection_->shm();
        const bool ipc = windowListReady_ && windowListReady_();
        if (layers && ipc)
            return {};
        const std::string what =
            tool == DesktopTool::FocusMode
                ? "the place of the front window on the screen (the sway or i3 window list, "
                  "through $SWAYSOCK)"
                : "the picture of the desktop background (known through the sway or i3 "
                  "window list, $SWAYSOCK)";
        if (!layers && !ipc)
            return what + " and a layer of its own beside the windows (the layer shell, "
                          "zwlr_layer_shell_v1), neither of which this desktop offers";
        if (!layers)
            return "a layer of its own beside the windows (the layer shell, zwlr_layer_shell_v1), "
                   "which this desktop does not offer";
        return what + ", which this desktop does not tell the program";
    }
    case DesktopTool::HighlightMouseCursor:
        return "to know where the pointer is on the whole screen, which a Wayland desktop tells "
               "no program";
    case DesktopTool::ClipboardHistory:
    case DesktopTool::ClearFormatting:
        if (clipboardReady_ && clipboardReady_())
            return {};
        return "to read and set the clipboard while another program is in front (data control, "
               "zwlr_data_control_manager_v1), which this desktop does not offer";
    }
    return {};
}

} // namespace platform::wayland
