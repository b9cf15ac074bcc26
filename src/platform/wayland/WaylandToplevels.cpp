#include "platform/wayland/WaylandToplevels.h"

#include "platform/wayland/WaylandConnection.h"
#include "wayland/wlr-foreign-toplevel-management-unstable-v1-client.h"

#include <wayland-client.h>

#include <cstring>

namespace platform::wayland {

namespace {

// An app_id longer than any real one is cut: it is only ever matched to a desktop entry.
constexpr std::size_t maxAppIdLength = 512;

WaylandToplevels* self(void* data) {
    return static_cast<WaylandToplevels*>(data);
}

void onTitle(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}

void onAppId(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* appId) {
    if (auto* t = self(data)->find(handle))
        t->pendingId = std::string(appId ? appId : "").substr(0, maxAppIdLength);
}

void onOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}

void onState(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* states) {
    auto* t = self(data)->find(handle);
    if (!t)
        return;
    t->pendingActivated = false;
    const auto* begin = static_cast<const std::uint32_t*>(states->data);
    const std::size_t count = states->size / sizeof(std::uint32_t);
    for (std::size_t i = 0; i < count; ++i)
        if (begin[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)
            t->pendingActivated = true;
}

void onDone(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
    self(data)->toplevelDone(handle);
}

void onClosed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
    self(data)->toplevelClosed(handle);
}

void onParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

const zwlr_foreign_toplevel_handle_v1_listener handleListener{onTitle, onAppId, onOutput, onOutput,
                                                              onState, onDone,  onClosed, onParent};

void onToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                zwlr_foreign_toplevel_handle_v1* handle) {
    self(data)->toplevelAdded(handle);
}

void onFinished(void* data, zwlr_foreign_toplevel_manager_v1*) {
    self(data)->managerFinished();
}

const zwlr_foreign_toplevel_manager_v1_listener managerListener{onToplevel, onFinished};

} // namespace

WaylandToplevels::WaylandToplevels(std::shared_ptr<WaylandConnection> connection)
    : connection_(std::move(connection)) {
    if (!connection_)
        return;
    manager_ = connection_->bindToplevelManager();
    if (!manager_)
        return;
    zwlr_foreign_toplevel_manager_v1_add_listener(manager_, &managerListener, this);
    WaylandConnection::Observer observer;
    observer.lost = [this] {
        // The handles die with the connection; nothing is in front any more.
        for (auto& [handle, t] : toplevels_)
            zwlr_foreign_toplevel_handle_v1_destroy(handle);
        toplevels_.clear();
        if (manager_)
            zwlr_foreign_toplevel_manager_v1_destroy(manager_);
        manager_ = nullptr;
        available_ = false;
        ++generation_;
    };
    observer_ = connection_->observe(std::move(observer));
    available_ = true;
    // The windows already open.
    connection_->roundtrip();
}

WaylandToplevels::~WaylandToplevels() {
    observer_.reset();
    for (auto& [handle, t] : toplevels_)
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
    if (manager_) {
        zwlr_foreign_toplevel_manager_v1_stop(manager_);
        zwlr_foreign_toplevel_manager_v1_destroy(manager_);
        connection_->flush();
    }
}

std::optional<std::string> WaylandToplevels::activeWindowClass() const {
    for (const auto& [handle, t] : toplevels_)
        if (t.activated && !t.appId.empty())
            return t.appId;
    return std::nullopt;
}

void WaylandToplevels::toplevelAdded(zwlr_foreign_toplevel_handle_v1* handle) {
    toplevels_.emplace(handle, Toplevel{});
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, this);
}

WaylandToplevels::Toplevel* WaylandToplevels::find(zwlr_foreign_toplevel_handle_v1* handle) {
    const auto it = toplevels_.find(handle);
    return it == toplevels_.end() ? nullptr : &it->second;
}

void WaylandToplevels::toplevelDone(zwlr_foreign_toplevel_handle_v1* handle) {
    auto* t = find(handle);
    if (!t)
        return;
    if (t->appId != t->pendingId || t->activated != t->pendingActivated)
        ++generation_;
    t->appId = t->pendingId;
    t->activated = t->pendingActivated;
}

void WaylandToplevels::toplevelClosed(zwlr_foreign_toplevel_handle_v1* handle) {
    if (toplevels_.erase(handle))
        ++generation_;
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
}

void WaylandToplevels::managerFinished() {
    available_ = false;
}

} // namespace platform::wayland
