#include "wayland/VirtualPointer.h"

#include "wayland/wlr-virtual-pointer-unstable-v1-client.h"

#include <wayland-client.h>

#include <cstring>

namespace wl {

namespace {

constexpr unsigned leftButton = 0x110; // BTN_LEFT

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
    auto* self = static_cast<VirtualPointer*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat_)
        self->seat_ =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        self->manager_ = static_cast<zwlr_virtual_pointer_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_virtual_pointer_manager_v1_interface, version < 2 ? version : 2));
}

void onGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener listener{onGlobal, onGlobalRemove};

} // namespace

VirtualPointer::VirtualPointer() {
    display_ = wl_display_connect(nullptr);
    if (!display_)
        return;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &listener, this);
    wl_display_roundtrip(display_);
    if (!manager_)
        return;
    pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager_, seat_);
    wl_display_roundtrip(display_);
}

VirtualPointer::~VirtualPointer() {
    if (pointer_)
        zwlr_virtual_pointer_v1_destroy(pointer_);
    if (manager_)
        zwlr_virtual_pointer_manager_v1_destroy(manager_);
    if (seat_)
        wl_seat_destroy(seat_);
    if (registry_)
        wl_registry_destroy(registry_);
    if (display_) {
        wl_display_roundtrip(display_);
        wl_display_disconnect(display_);
    }
}

void VirtualPointer::finish() {
    zwlr_virtual_pointer_v1_frame(pointer_);
    wl_display_roundtrip(display_);
}

void VirtualPointer::moveTo(int x, int y, int width, int height) {
    if (!pointer_)
        return;
    zwlr_virtual_pointer_v1_motion_absolute(pointer_, time_++, x, y, width, height);
    finish();
}

void VirtualPointer::click() {
    if (!pointer_)
        return;
    zwlr_virtual_pointer_v1_button(pointer_, time_++, leftButton, WL_POINTER_BUTTON_STATE_PRESSED);
    finish();
    zwlr_virtual_pointer_v1_button(pointer_, time_++, leftButton, WL_POINTER_BUTTON_STATE_RELEASED);
    finish();
}

} // namespace wl
