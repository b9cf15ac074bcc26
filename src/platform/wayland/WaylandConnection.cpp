#include "platform/wayland/WaylandConnection.h"

#include "platform/wayland/WaylandLogging.h"

#include "wayland/ext-data-control-v1-client.h"
#include "wayland/idle-inhibit-unstable-v1-client.h"
#include "wayland/wlr-data-control-unstable-v1-client.h"
#include "wayland/wlr-foreign-toplevel-management-unstable-v1-client.h"
#include "wayland/wlr-layer-shell-unstable-v1-client.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::wayland {

namespace {

void onGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    static_cast<WaylandConnection*>(data)->globalAdded(name, interface, version);
}

void onGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    static_cast<WaylandConnection*>(data)->globalRemoved(name);
}

const wl_registry_listener registryListener{onGlobal, onGlobalRemove};

void onOutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t, const char*, const char*, std::int32_t) {}
void onOutputMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
void onOutputDone(void*, wl_output*) {}
void onOutputScale(void*, wl_output*, std::int32_t) {}
void onOutputName(void* data, wl_output* output, const char* name) {
    static_cast<WaylandConnection*>(data)->outputNamed(output, name);
}
void onOutputDescription(void*, wl_output*, const char*) {}

const wl_output_listener outputListener{onOutputGeometry, onOutputMode, onOutputDone,
                                        onOutputScale,    onOutputName, onOutputDescription};

template <class T>
T* bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
        std::uint32_t offered, std::uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

void releaseOutput(wl_output* output, std::uint32_t version) {
    if (version >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(output);
    else
        wl_output_destroy(output);
}

} // namespace

WaylandConnection::WaylandConnection(const std::string& socketName)
    : alive_(std::make_shared<bool>(true)) {
    display_ = wl_display_connect(socketName.empty() ? nullptr : socketName.c_str());
    if (!display_)
        return;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, this);
    // The globals, then what binding them brought (the seat's and the outputs' first events).
    // Data control is chosen between the globals: the standard one where both are offered.
    if (wl_display_roundtrip(display_) < 0) {
        markLost();
        return;
    }
    globalsKnown_ = true;
    bindDataControl();
    if (wl_display_roundtrip(display_) < 0) {
        markLost();
        return;
    }
    notifier_ = new QSocketNotifier(wl_display_get_fd(display_), QSocketNotifier::Read,
                                    QCoreApplication::instance());
    QObject::connect(notifier_.data(), &QSocketNotifier::activated, [this] { readEvents(); });
    // Requests made during a turn of the loop leave together before it sleeps.
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        beforeSleep_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                        [this] { flush(); });
    }
}

WaylandConnection::~WaylandConnection() {
    QObject::disconnect(beforeSleep_);
    delete notifier_.data();
    *alive_ = false;
    if (!display_)
        return;
    for (const auto& output : outputs_)
        releaseOutput(output.output, outputVersion_);
    for (const auto* interface :
         {&zwp_idle_inhibit_manager_v1_interface, &ext_data_control_manager_v1_interface,
          &zwlr_data_control_manager_v1_interface, &zwlr_layer_shell_v1_interface,
          &wl_seat_interface, &wl_shm_interface, &wl_compositor_interface})
        releaseGlobal(interface->name);
    if (registry_)
        wl_registry_destroy(registry_);
    if (!lost_)
        wl_display_flush(display_);
    wl_display_disconnect(display_);
}

void WaylandConnection::releaseGlobal(const std::string& interface) {
    names_.erase(interface);
    if (interface == wl_compositor_interface.name && compositor_) {
        wl_compositor_destroy(compositor_);
        compositor_ = nullptr;
    } else if (interface == wl_shm_interface.name && shm_) {
        wl_shm_destroy(shm_);
        shm_ = nullptr;
    } else if (interface == wl_seat_interface.name && seat_) {
        wl_seat_destroy(seat_);
        seat_ = nullptr;
    } else if (interface == zwlr_layer_shell_v1_interface.name && layerShell_) {
        if (layerShellVersion_ >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
            zwlr_layer_shell_v1_destroy(layerShell_);
        else
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(layerShell_));
        layerShell_ = nullptr;
    } else if (interface == ext_data_control_manager_v1_interface.name &&
               dataControlFamily_ == DataControlFamily::ext) {
        ext_data_control_manager_v1_destroy(
            reinterpret_cast<ext_data_control_manager_v1*>(dataControl_));
        dataControl_ = nullptr;
        dataControlFamily_ = DataControlFamily::none;
    } else if (interface == zwlr_data_control_manager_v1_interface.name &&
               dataControlFamily_ == DataControlFamily::wlr) {
        zwlr_data_control_manager_v1_destroy(
            reinterpret_cast<zwlr_data_control_manager_v1*>(dataControl_));
        dataControl_ = nullptr;
        dataControlFamily_ = DataControlFamily::none;
    } else if (interface == zwp_idle_inhibit_manager_v1_interface.name && idleInhibit_) {
        zwp_idle_inhibit_manager_v1_destroy(idleInhibit_);
        idleInhibit_ = nullptr;
    } else if (interface == zwlr_foreign_toplevel_manager_v1_interface.name) {
        // Each user binds its own list; the compositor tells those it has finished.
        toplevelName_ = 0;
    }
}

std::uint32_t WaylandConnection::globalName(const std::string& interface) const {
    const auto it = names_.find(interface);
    return it == names_.end() ? 0 : it->second;
}

void WaylandConnection::globalAdded(std::uint32_t name, const char* interface,
                                    std::uint32_t version) {
    const auto is = [interface](const wl_interface& known) {
        return std::strcmp(interface, known.name) == 0;
    };
    const auto keep = [this, name, interface] {
        names_[interface] = name;
    };
    if (is(wl_compositor_interface) && !compositor_) {
        compositor_ = bind<wl_compositor>(registry_, name, &wl_compositor_interface, version, 4);
        keep();
    } else if (is(wl_shm_interface) && !shm_) {
        shm_ = bind<wl_shm>(registry_, name, &wl_shm_interface, version, 1);
        keep();
    } else if (is(wl_seat_interface) && !seat_) {
        // The first seat is the user's; its events are not needed (version 1 has only one).
        seat_ = bind<wl_seat>(registry_, name, &wl_seat_interface, version, 1);
        keep();
    } else if (is(wl_output_interface)) {
        // Version 4 tells the output's name, which the compositor's IPC places in its layout.
        outputVersion_ = std::min<std::uint32_t>(version, 4);
        Output output{name, bind<wl_output>(registry_, name, &wl_output_interface, version, 4), {}};
        wl_output_add_listener(output.output, &outputListener, this);
        outputs_.push_back(output);
        for (auto& [id, observer] : std::map(observers_))
            if (observer.outputAdded)
                observer.outputAdded(output);
    } else if (is(zwlr_layer_shell_v1_interface) && !layerShell_) {
        layerShellVersion_ = std::min<std::uint32_t>(version, 4);
        layerShell_ =
            bind<zwlr_layer_shell_v1>(registry_, name, &zwlr_layer_shell_v1_interface, version, 4);
        keep();
    } else if (is(ext_data_control_manager_v1_interface) && !extDataControl_.name) {
        extDataControl_ = {name, version};
        if (globalsKnown_)
            bindDataControl();
    } else if (is(zwlr_data_control_manager_v1_interface) && !wlrDataControl_.name) {
        wlrDataControl_ = {name, version};
        if (globalsKnown_)
            bindDataControl();
    } else if (is(zwlr_foreign_toplevel_manager_v1_interface) && !toplevelName_) {
        toplevelName_ = name;
        toplevelVersion_ = version;
        keep();
    } else if (is(zwp_idle_inhibit_manager_v1_interface) && !idleInhibit_) {
        idleInhibit_ = bind<zwp_idle_inhibit_manager_v1>(
            registry_, name, &zwp_idle_inhibit_manager_v1_interface, version, 1);
        keep();
    }
}

void WaylandConnection::bindDataControl() {
    // Chosen once every global is known, and again only after the compositor took back the one
    // bound and announces another. The wlroots one is bound at version 1 (no primary selection):
    // the clipboard reads none.
    if (dataControl_ || !registry_)
        return;
    if (extDataControl_.name) {
        dataControl_ =
            bind<wl_proxy>(registry_, extDataControl_.name, &ext_data_control_manager_v1_interface,
                           extDataControl_.version, 1);
        dataControlFamily_ = DataControlFamily::ext;
        names_[ext_data_control_manager_v1_interface.name] = extDataControl_.name;
    } else if (wlrDataControl_.name) {
        dataControl_ =
            bind<wl_proxy>(registry_, wlrDataControl_.name, &zwlr_data_control_manager_v1_interface,
                           wlrDataControl_.version, 1);
        dataControlFamily_ = DataControlFamily::wlr;
        names_[zwlr_data_control_manager_v1_interface.name] = wlrDataControl_.name;
    }
}

zwlr_foreign_toplevel_manager_v1* WaylandConnection::bindToplevelManager() {
    if (!isConnected() || !toplevelName_)
        return nullptr;
    return bind<zwlr_foreign_toplevel_manager_v1>(
        registry_, toplevelName_, &zwlr_foreign_toplevel_manager_v1_interface, toplevelVersion_, 3);
}

void WaylandConnection::globalRemoved(std::uint32_t name) {
    for (auto* offered : {&extDataControl_, &wlrDataControl_})
        if (offered->name == name)
            *offered = {};
    const auto it = std::find_if(outputs_.begin(), outputs_.end(),
                                 [name](const Output& o) { return o.name == name; });
    if (it != outputs_.end()) {
        const Output output = *it;
        outputs_.erase(it);
        for (auto& [id, observer] : std::map(observers_))
            if (observer.outputRemoved)
                observer.outputRemoved(output);
        releaseOutput(output.output, outputVersion_);
        return;
    }
    const auto bound = std::find_if(names_.begin(), names_.end(),
                                    [name](const auto& entry) { return entry.second == name; });
    if (bound == names_.end())
        return;
    const std::string interface = bound->first;
    qCInfo(waylandBackend, "the compositor took back %s", interface.c_str());
    releaseGlobal(interface);
    for (auto& [id, observer] : std::map(observers_))
        if (observer.globalGone)
            observer.globalGone(interface);
}

void WaylandConnection::outputNamed(wl_output* output, const char* name) {
    for (auto& o : outputs_)
        if (o.output == output)
            o.outputName = name ? name : "";
}

std::shared_ptr<void> WaylandConnection::observe(Observer observer) {
    const std::uint64_t id = nextObserver_++;
    observers_.emplace(id, std::move(observer));
    std::weak_ptr<bool> alive = alive_;
    return std::shared_ptr<void>(nullptr, [this, id, alive](void*) {
        if (auto a = alive.lock(); a && *a)
            observers_.erase(id);
    });
}

void WaylandConnection::flush() {
    if (!isConnected())
        return;
    if (wl_display_dispatch_pending(display_) < 0) {
        markLost();
        return;
    }
    if (wl_display_flush(display_) < 0 && errno != EAGAIN)
        markLost(errno);
}

bool WaylandConnection::roundtrip() {
    if (!isConnected())
        return false;
    if (wl_display_roundtrip(display_) < 0) {
        markLost();
        return false;
    }
    return true;
}

void WaylandConnection::readEvents() {
    if (!isConnected())
        return;
    // The socket is readable, so this reads without waiting, then handles what came.
    if (wl_display_prepare_read(display_) == 0) {
        if (wl_display_read_events(display_) < 0) {
            markLost();
            return;
        }
    }
    flush();
}

void WaylandConnection::markLost(int failure) {
    if (lost_)
        return;
    lost_ = true;
    // A hung-up socket stays readable: listening on would wake the loop without end.
    if (notifier_)
        notifier_->setEnabled(false);
    QObject::disconnect(beforeSleep_);
    // A failed send leaves no error on the display; the send's own tells.
    const int error = wl_display_get_error(display_) ? wl_display_get_error(display_) : failure;
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        std::uint32_t id = 0;
        const std::uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
        qCWarning(waylandBackend,
                  "the compositor closed the connection: protocol error %u on %s@%u", code,
                  interface ? interface->name : "?", id);
    } else {
        qCWarning(waylandBackend, "the connection to the compositor is lost: %s",
                  std::strerror(error));
    }
    for (auto& [id, observer] : std::map(observers_))
        if (observer.lost)
            observer.lost();
}

} // namespace platform::wayland
