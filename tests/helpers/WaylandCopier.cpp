// Another application's copy for the Wayland tier, started by its tests: puts a selection with
// chosen types on the clipboard through data control, and answers every read until another copy
// replaces it. How it answers is chosen by the environment, for the cases of a hostile source:
//   TOLVANE_COPIER_TYPES        "type<TAB>bytes" pairs separated by "|" (types hold "=" and ";")
//   TOLVANE_COPIER_FILLER_TYPES N further made-up types, offered before the chosen ones, so that
//                               a text type comes after all of them
//   TOLVANE_COPIER_REPEAT       N: each type's bytes are its given bytes N times over (a large
//                               text, which the environment could not carry)
//   TOLVANE_COPIER_SILENT       answers no read: the descriptor stays open and empty
//   TOLVANE_COPIER_ENDLESS      writes the bytes over and over, up to 1 GiB or until the reader
//                               stops reading
//   TOLVANE_COPIER_TRICKLE      writes one byte every 20 ms until the reader stops reading
//   TOLVANE_COPIER_EARLY_CLOSE  writes the first half of the bytes, then closes
#include "wayland/wlr-data-control-unstable-v1-client.h"

#include <gtest/gtest.h>
#include <wayland-client.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

enum class Answer { Whole, Silent, Endless, Trickle, EarlyClose };

struct Copier {
    wl_seat* seat = nullptr;
    zwlr_data_control_manager_v1* manager = nullptr;
    std::map<std::string, std::string> types;
    Answer answer = Answer::Whole;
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

// False once the reader has gone (the pipe broke).
bool writeAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void onSend(void* data, zwlr_data_control_source_v1*, const char* type, int fd) {
    auto* c = static_cast<Copier*>(data);
    const std::string& bytes = c->types[type];
    switch (c->answer) {
    case Answer::Silent:
        return; // the descriptor stays open and empty
    case Answer::Whole:
        writeAll(fd, bytes.data(), bytes.size());
        break;
    case Answer::EarlyClose:
        writeAll(fd, bytes.data(), bytes.size() / 2);
        break;
    case Answer::Endless: {
        std::string block;
        while (!bytes.empty() && block.size() < (1u << 20))
            block += bytes;
        std::size_t written = 0;
        while (!block.empty() && written < (std::size_t{1} << 30) &&
               writeAll(fd, block.data(), block.size()))
            written += block.size();
        break;
    }
    case Answer::Trickle:
        for (std::size_t i = 0; !bytes.empty(); ++i) {
            if (!writeAll(fd, &bytes[i % bytes.size()], 1))
                break;
            usleep(20000);
        }
        break;
    }
    close(fd);
}
void onCancelled(void* data, zwlr_data_control_source_v1*) {
    static_cast<Copier*>(data)->cancelled = true;
}
const zwlr_data_control_source_v1_listener sourceListener{onSend, onCancelled};

std::map<std::string, std::string> parseTypes(const std::string& offered) {
    std::map<std::string, std::string> out;
    std::size_t start = 0;
    while (start <= offered.size()) {
        const std::size_t end = std::min(offered.find('|', start), offered.size());
        const std::string pair = offered.substr(start, end - start);
        const std::size_t eq = pair.find('\t');
        if (eq != std::string::npos)
            out[pair.substr(0, eq)] = pair.substr(eq + 1);
        start = end + 1;
    }
    return out;
}

Answer answerOfEnvironment() {
    const std::pair<const char*, Answer> answers[] = {
        {"TOLVANE_COPIER_SILENT", Answer::Silent},
        {"TOLVANE_COPIER_ENDLESS", Answer::Endless},
        {"TOLVANE_COPIER_TRICKLE", Answer::Trickle},
        {"TOLVANE_COPIER_EARLY_CLOSE", Answer::EarlyClose}};
    for (const auto& [variable, answer] : answers)
        if (std::getenv(variable))
            return answer;
    return Answer::Whole;
}

TEST(WaylandCopier, Run) {
    const char* offered = std::getenv("TOLVANE_COPIER_TYPES");
    ASSERT_TRUE(offered) << "TOLVANE_COPIER_TYPES names the types to offer";
    // A reader that stops reading ends a write with an error, not this process.
    std::signal(SIGPIPE, SIG_IGN);
    Copier c;
    c.types = parseTypes(offered);
    c.answer = answerOfEnvironment();
    if (const char* repeat = std::getenv("TOLVANE_COPIER_REPEAT"))
        for (auto& [type, bytes] : c.types) {
            std::string whole;
            for (long i = std::strtol(repeat, nullptr, 10); i > 0; --i)
                whole += bytes;
            bytes = std::move(whole);
        }
    const char* filler = std::getenv("TOLVANE_COPIER_FILLER_TYPES");
    const long fillers = filler ? std::strtol(filler, nullptr, 10) : 0;
    wl_display* display = wl_display_connect(nullptr);
    ASSERT_TRUE(display);
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &c);
    wl_display_roundtrip(display);
    ASSERT_TRUE(c.manager && c.seat);
    auto* device = zwlr_data_control_manager_v1_get_data_device(c.manager, c.seat);
    auto* source = zwlr_data_control_manager_v1_create_data_source(c.manager);
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, &c);
    for (long i = 0; i < fillers; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "application/x-tolvane-filler-%06ld", i);
        zwlr_data_control_source_v1_offer(source, name);
        // The compositor reads as fast as this writes; the socket's buffer is not outrun.
        if (i % 256 == 255)
            wl_display_roundtrip(display);
    }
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
