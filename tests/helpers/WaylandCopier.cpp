// Another application's copy for the Wayland tier, started by its tests: puts a selection with
// chosen types on the clipboard through data control, and answers (or, with TOLVANE_COPIER_SILENT,
// never answers) every read until another copy replaces it.
#include "wayland/wlr-data-control-unstable-v1-client.h"

#include <gtest/gtest.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

namespace {

struct Copier {
    wl_seat* seat = nullptr;
    zwlr_data_control_manager_v1* manager = nullptr;
    std::map<std::string, std::string> types;
    bool silent = false;
    bool cancelled = false;
};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* c = static_cast<Copier*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !c->seat)
        c->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        c->manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
}
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener{onGlobal, onGlobalRemove};

void onSend(void* data, zwlr_data_control_source_v1*, const char* type, int fd) {
    auto* c = static_cast<Copier*>(data);
    if (c->silent)
        return; // the descriptor stays open and empty: a source that never writes
    const std::string& bytes = c->types[type];
    [[maybe_unused]] ssize_t n = write(fd, bytes.data(), bytes.size());
    close(fd);
}
void onCancelled(void* data, zwlr_data_control_source_v1*) {
    static_cast<Copier*>(data)->cancelled = true;
}
const zwlr_data_control_source_v1_listener sourceListener{onSend, onCancelled};

// TOLVANE_COPIER_TYPES: "type<TAB>bytes" pairs separated by "|" (types hold "=" and ";").
std::map<std::string, std::string> parseTypes(const std::string& spec) {
    std::map<std::string, std::string> out;
    std::size_t start = 0;
    while (start <= spec.size()) {
        const std::size_t end = std::min(spec.find('|', start), spec.size());
        const std::string pair = spec.substr(start, end - start);
        const std::size_t eq = pair.find('\t');
        if (eq != std::string::npos)
            out[pair.substr(0, eq)] = pair.substr(eq + 1);
        start = end + 1;
    }
    return out;
}

TEST(WaylandCopier, Run) {
    const char* spec = std::getenv("TOLVANE_COPIER_TYPES");
    ASSERT_TRUE(spec) << "TOLVANE_COPIER_TYPES names the types to offer";
    Copier c;
    c.types = parseTypes(spec);
    c.silent = std::getenv("TOLVANE_COPIER_SILENT") != nullptr;
    wl_display* display = wl_display_connect(nullptr);
    ASSERT_TRUE(display);
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &c);
    wl_display_roundtrip(display);
    ASSERT_TRUE(c.manager && c.seat);
    auto* device = zwlr_data_control_manager_v1_get_data_device(c.manager, c.seat);
    auto* source = zwlr_data_control_manager_v1_create_data_source(c.manager);
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, &c);
    for (const auto& [type, bytes] : c.types)
        zwlr_data_control_source_v1_offer(source, type.c_str());
    zwlr_data_control_device_v1_set_selection(device, source);
    // The device's own selection events are not listened to; they are dropped.
    while (!c.cancelled && wl_display_dispatch(display) >= 0) {
    }
    zwlr_data_control_source_v1_destroy(source);
    zwlr_data_control_device_v1_destroy(device);
    wl_display_disconnect(display);
}

} // namespace
