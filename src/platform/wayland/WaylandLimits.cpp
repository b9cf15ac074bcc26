#include "platform/wayland/WaylandLimits.h"

#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandLogging.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <QTimer>

#include <wayland-client.h>

namespace platform::wayland {

WaylandLimits::WaylandLimits(std::shared_ptr<WaylandConnection> connection,
                             std::function<bool()> clipboardReady)
    : connection_(std::move(connection)), clipboardReady_(std::move(clipboardReady)) {
    if (!connection_)
        return;
    WaylandConnection::Observer observer;
    observer.lost = [this] {
        changed();
    };
    observer.globalGone = [this](const std::string&) {
        changed();
    };
    // An output's going takes the idle inhibitor's surface along, when it was the last.
    observer.outputRemoved = [this](const Output&) {
        changed();
    };
    observer_ = connection_->observe(std::move(observer));
}

WaylandLimits::~WaylandLimits() {
    observer_.reset();
}

void WaylandLimits::changed() {
    // Told after the compositor's events of this turn are handled (a seat's going finishes the
    // clipboard's device in the same burst), and once for all of them.
    if (pending_ || !QCoreApplication::instance())
        return;
    pending_ = std::make_unique<QObject>();
    QTimer::singleShot(0, pending_.get(), [this] {
        pending_.release()->deleteLater();
        tellChanged();
    });
}

bool WaylandLimits::canShowWindows() const {
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return true;
    // Qt's own connection is to the compositor the environment names; a compositor that went
    // takes no connection (its socket is gone or refuses).
    wl_display* probe = wl_display_connect(nullptr);
    if (!probe)
        return false;
    wl_display_disconnect(probe);
    return true;
}

void WaylandLimits::logNotice(const std::string& text) const {
    qCWarning(waylandBackend, "%s", text.c_str());
}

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
               "ext_data_control_manager_v1 or zwlr_data_control_manager_v1), which this desktop "
               "does not offer";
    }
    return {};
}

} // namespace platform::wayland
