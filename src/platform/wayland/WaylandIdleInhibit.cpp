#include "platform/wayland/WaylandIdleInhibit.h"

#include "platform/wayland/LayerSurface.h"
#include "platform/wayland/WaylandConnection.h"
#include "wayland/idle-inhibit-unstable-v1-client.h"

#include <wayland-client.h>

namespace platform::wayland {

WaylandIdleInhibit::WaylandIdleInhibit(std::shared_ptr<WaylandConnection> connection, int graceMs)
    : connection_(std::move(connection)) {
    grace_.setSingleShot(true);
    grace_.setInterval(graceMs);
    QObject::connect(&grace_, &QTimer::timeout, [this] { drop(); });
    if (connection_) {
        WaylandConnection::Observer observer;
        observer.lost = [this] {
            drop();
        };
        // The inhibitor holds only while its surface shows: one on an output that went is made
        // again, on an output still there, by the next assertion.
        observer.outputRemoved = [this](const Output& output) {
            // Inside the compositor's event: the requests leave before the loop sleeps.
            if (surface_ && surface_->output() == output.output)
                drop(false);
        };
        observer_ = connection_->observe(std::move(observer));
    }
}

WaylandIdleInhibit::~WaylandIdleInhibit() {
    observer_.reset();
    drop();
}

bool WaylandIdleInhibit::isAvailable() const {
    return connection_ && connection_->isConnected() && connection_->idleInhibitManager() &&
           connection_->layerShell() && !connection_->outputs().empty();
}

bool WaylandIdleInhibit::isInhibiting() const {
    return inhibitor_ && surface_ && !surface_->closed();
}

std::optional<AssertionId> WaylandIdleInhibit::createAssertion(const std::string&, int,
                                                               const std::string&) {
    if (!isAvailable())
        return std::nullopt;
    if (surface_ && surface_->closed())
        drop();
    if (!inhibitor_) {
        surface_ = std::make_unique<LayerSurface>(
            *connection_, connection_->outputs().front().output, LayerSurface::Layer::Bottom,
            "tolvane-awake", [](Painter&, Size) {}, true);
        if (surface_->closed()) {
            surface_.reset();
            return std::nullopt;
        }
        inhibitor_ = zwp_idle_inhibit_manager_v1_create_inhibitor(connection_->idleInhibitManager(),
                                                                  surface_->surface());
        connection_->flush();
    }
    grace_.start();
    return next_++;
}

void WaylandIdleInhibit::drop(bool flush) {
    grace_.stop();
    if (inhibitor_)
        zwp_idle_inhibitor_v1_destroy(inhibitor_);
    inhibitor_ = nullptr;
    surface_.reset();
    if (connection_ && flush)
        connection_->flush();
}

} // namespace platform::wayland
