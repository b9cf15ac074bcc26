#include "wayland/DataControlServer.h"

#include "wayland/ext-data-control-v1-server.h"

#include <wayland-server.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

// The wlroots manager's description, from the program's generated protocol code.
extern "C" const struct wl_interface zwlr_data_control_manager_v1_interface;

namespace wl {

namespace {

constexpr const char* textType = "text/plain;charset=utf-8";

// What an offer gives: the compositor's own bytes by type, or what a client's source sends.
struct Selection {
    std::map<std::string, std::string> own;
    wl_resource* source = nullptr; // a client's source; null when it is the compositor's, or gone
    std::vector<std::string> types;
};

// A client's source: the types it offers, and the selection it became.
struct Source {
    std::vector<std::string> types;
    std::shared_ptr<Selection> selection;
};

void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

// Takes every request and does nothing: the seat's input devices and the wlroots manager.
int ignoreRequests(const void*, void*, std::uint32_t, const wl_message*, wl_argument*) {
    return 0;
}

} // namespace

struct DataControlServer::State {
    wl_display* display = nullptr;
    std::string socket;
    std::thread thread;
    int wake = -1;
    std::atomic<bool> wlrBound{false};

    mutable std::mutex mutex; // guards the two below
    std::vector<std::function<void()>> commands;
    // Each selection set, in order; empty while its text is still being read.
    std::vector<std::optional<std::optional<std::string>>> received;

    // A client's text being read from its source, into its place in `received`.
    struct Reading {
        State* state = nullptr;
        int fd = -1;
        std::string bytes;
        wl_event_source* watch = nullptr;
        std::size_t slot = 0;
        ~Reading() {
            if (watch)
                wl_event_source_remove(watch);
            if (fd >= 0)
                close(fd);
        }
    };
    std::vector<std::unique_ptr<Reading>> readings;

    // Of the server's thread only.
    std::vector<wl_resource*> devices;
    std::shared_ptr<Selection> current;
    std::shared_ptr<Selection> primary;

    void run(std::function<void()> command) {
        {
            std::lock_guard lock(mutex);
            commands.push_back(std::move(command));
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wake, &one, sizeof one);
    }

    void runCommands() {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto got = read(wake, &count, sizeof count);
        std::vector<std::function<void()>> now;
        {
            std::lock_guard lock(mutex);
            now.swap(commands);
        }
        for (auto& command : now)
            command();
    }

    void announce(wl_resource* device, const std::shared_ptr<Selection>& selection, bool asPrimary);
    void announceToAll() {
        for (auto* device : devices) {
            announce(device, primary, true);
            announce(device, current, false);
        }
    }
    void setSelection(wl_resource* sourceResource);
    void readSource(wl_resource* sourceResource);
};

namespace {

using State = DataControlServer::State;

State* stateOf(wl_resource* resource) {
    return static_cast<State*>(wl_resource_get_user_data(resource));
}

void destroyResource(wl_client*, wl_resource* resource) {
    wl_resource_destroy(resource);
}

// The offer: its user data is the selection it gives.
std::shared_ptr<Selection>& selectionOf(wl_resource* offer) {
    return *static_cast<std::shared_ptr<Selection>*>(wl_resource_get_user_data(offer));
}

void offerReceive(wl_client*, wl_resource* offer, const char* type, std::int32_t fd) {
    const auto& selection = selectionOf(offer);
    if (selection->source) {
        ext_data_control_source_v1_send_send(selection->source, type, fd);
    } else if (const auto it = selection->own.find(type); it != selection->own.end()) {
        writeAll(fd, it->second);
    }
    close(fd);
}

const struct ext_data_control_offer_v1_interface offerImplementation {
    offerReceive, destroyResource
};

void offerGone(wl_resource* offer) {
    delete &selectionOf(offer);
}

Source* sourceOf(wl_resource* source) {
    return static_cast<Source*>(wl_resource_get_user_data(source));
}

void sourceOffer(wl_client*, wl_resource* source, const char* type) {
    sourceOf(source)->types.emplace_back(type);
}

const struct ext_data_control_source_v1_interface sourceImplementation {
    sourceOffer, destroyResource
};

void sourceGone(wl_resource* resource) {
    auto* source = sourceOf(resource);
    if (source->selection)
        source->selection->source = nullptr;
    delete source;
}

void deviceSetSelection(wl_client*, wl_resource* device, wl_resource* source) {
    stateOf(device)->setSelection(source);
}

void deviceSetPrimary(wl_client*, wl_resource*, wl_resource*) {}

const struct ext_data_control_device_v1_interface deviceImplementation {
    deviceSetSelection, destroyResource, deviceSetPrimary
};

void deviceGone(wl_resource* device) {
    std::erase(stateOf(device)->devices, device);
}

void managerCreateSource(wl_client* client, wl_resource* manager, std::uint32_t id) {
    auto* source = wl_resource_create(client, &ext_data_control_source_v1_interface,
                                      wl_resource_get_version(manager), id);
    wl_resource_set_implementation(source, &sourceImplementation, new Source, sourceGone);
}

void managerGetDevice(wl_client* client, wl_resource* manager, std::uint32_t id, wl_resource*) {
    State* state = stateOf(manager);
    auto* device = wl_resource_create(client, &ext_data_control_device_v1_interface,
                                      wl_resource_get_version(manager), id);
    wl_resource_set_implementation(device, &deviceImplementation, state, deviceGone);
    state->devices.push_back(device);
    // A new device hears the selections of now at once, as from any compositor.
    state->announce(device, state->primary, true);
    state->announce(device, state->current, false);
}

const struct ext_data_control_manager_v1_interface managerImplementation {
    managerCreateSource, managerGetDevice, destroyResource
};

void bindManager(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    auto* manager = wl_resource_create(client, &ext_data_control_manager_v1_interface, version, id);
    wl_resource_set_implementation(manager, &managerImplementation, data, nullptr);
}

void bindWlr(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    static_cast<State*>(data)->wlrBound = true;
    auto* manager =
        wl_resource_create(client, &zwlr_data_control_manager_v1_interface, version, id);
    wl_resource_set_dispatcher(manager, ignoreRequests, nullptr, nullptr, nullptr);
}

void seatInputDevice(wl_client* client, wl_resource* seat, std::uint32_t id,
                     const wl_interface* interface) {
    auto* device = wl_resource_create(client, interface, wl_resource_get_version(seat), id);
    wl_resource_set_dispatcher(device, ignoreRequests, nullptr, nullptr, nullptr);
}

const struct wl_seat_interface seatImplementation {
    [](wl_client* c, wl_resource* s, std::uint32_t id) {
        seatInputDevice(c, s, id, &wl_pointer_interface);
    },
        [](wl_client* c, wl_resource* s, std::uint32_t id) {
            seatInputDevice(c, s, id, &wl_keyboard_interface);
        },
        [](wl_client* c, wl_resource* s, std::uint32_t id) {
            seatInputDevice(c, s, id, &wl_touch_interface);
        },
        destroyResource
};

void bindSeat(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
    auto* seat = wl_resource_create(client, &wl_seat_interface, version, id);
    wl_resource_set_implementation(seat, &seatImplementation, nullptr, nullptr);
    wl_seat_send_capabilities(seat, 0);
}

int onWake(int, std::uint32_t, void* data) {
    static_cast<State*>(data)->runCommands();
    return 0;
}

int onSourceReadable(int fd, std::uint32_t mask, void* data) {
    auto* reading = static_cast<State::Reading*>(data);
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
        reading->bytes.append(buffer, static_cast<std::size_t>(n));
        return 0;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR) && !(mask & WL_EVENT_HANGUP))
        return 0;
    // The source closed its end: its whole text is here.
    State* state = reading->state;
    {
        std::lock_guard lock(state->mutex);
        state->received[reading->slot] = std::move(reading->bytes);
    }
    std::erase_if(state->readings, [reading](const auto& r) { return r.get() == reading; });
    return 0;
}

} // namespace

void State::announce(wl_resource* device, const std::shared_ptr<Selection>& selection,
                     bool asPrimary) {
    const auto tell = [&](wl_resource* offer) {
        if (asPrimary)
            ext_data_control_device_v1_send_primary_selection(device, offer);
        else
            ext_data_control_device_v1_send_selection(device, offer);
    };
    if (!selection) {
        tell(nullptr);
        return;
    }
    auto* offer =
        wl_resource_create(wl_resource_get_client(device), &ext_data_control_offer_v1_interface,
                           wl_resource_get_version(device), 0);
    wl_resource_set_implementation(offer, &offerImplementation,
                                   new std::shared_ptr<Selection>(selection), offerGone);
    ext_data_control_device_v1_send_data_offer(device, offer);
    for (const auto& type : selection->types)
        ext_data_control_offer_v1_send_offer(offer, type.c_str());
    tell(offer);
}

void State::setSelection(wl_resource* sourceResource) {
    if (current && current->source && current->source != sourceResource)
        ext_data_control_source_v1_send_cancelled(current->source);
    current.reset();
    if (sourceResource) {
        auto* source = sourceOf(sourceResource);
        current = std::make_shared<Selection>();
        current->source = sourceResource;
        current->types = source->types;
        source->selection = current;
    }
    // Its text is read when it has one; a selection of none, or of no text, is kept as none.
    if (current &&
        std::find(current->types.begin(), current->types.end(), textType) != current->types.end()) {
        readSource(sourceResource);
    } else {
        std::lock_guard lock(mutex);
        received.emplace_back(std::optional<std::string>());
    }
    announceToAll();
}

void State::readSource(wl_resource* sourceResource) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto reading = std::make_unique<Reading>();
    reading->state = this;
    reading->fd = fds[0];
    {
        std::lock_guard lock(mutex);
        reading->slot = received.size();
        received.emplace_back();
    }
    ext_data_control_source_v1_send_send(sourceResource, textType, fds[1]);
    close(fds[1]);
    reading->watch = wl_event_loop_add_fd(wl_display_get_event_loop(display), fds[0],
                                          WL_EVENT_READABLE, onSourceReadable, reading.get());
    readings.push_back(std::move(reading));
}

DataControlServer::DataControlServer(bool alsoWlr) : state_(std::make_unique<State>()) {
    auto& s = *state_;
    s.display = wl_display_create();
    if (!s.display)
        return;
    const char* socket = wl_display_add_socket_auto(s.display);
    if (!socket)
        return;
    if (alsoWlr)
        wl_global_create(s.display, &zwlr_data_control_manager_v1_interface, 2, &s, bindWlr);
    wl_global_create(s.display, &wl_seat_interface, 1, &s, bindSeat);
    wl_global_create(s.display, &ext_data_control_manager_v1_interface, 1, &s, bindManager);
    s.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    wl_event_loop_add_fd(wl_display_get_event_loop(s.display), s.wake, WL_EVENT_READABLE, onWake,
                         &s);
    auto primary = std::make_shared<Selection>();
    primary->own[textType] = primaryText;
    primary->types = {textType};
    s.primary = primary;
    s.socket = socket;
    s.thread = std::thread([display = s.display] { wl_display_run(display); });
}

DataControlServer::~DataControlServer() {
    auto& s = *state_;
    if (s.thread.joinable()) {
        // Ended from its own thread, between two of its turns.
        s.run([display = s.display] { wl_display_terminate(display); });
        s.thread.join();
    }
    s.readings.clear();
    if (s.display) {
        wl_display_destroy_clients(s.display);
        wl_display_destroy(s.display);
    }
    if (s.wake >= 0)
        close(s.wake);
}

std::string DataControlServer::socket() const {
    return state_->socket;
}

void DataControlServer::offerSelection(const std::map<std::string, std::string>& types) {
    auto selection = std::make_shared<Selection>();
    selection->own = types;
    for (const auto& [type, bytes] : types)
        selection->types.push_back(type);
    State* s = state_.get();
    s->run([s, selection] {
        if (s->current && s->current->source)
            ext_data_control_source_v1_send_cancelled(s->current->source);
        s->current = selection;
        s->announceToAll();
    });
}

std::vector<std::optional<std::string>> DataControlServer::setSelections() const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::optional<std::string>> done;
    for (const auto& each : state_->received) {
        if (!each)
            break;
        done.push_back(*each);
    }
    return done;
}

bool DataControlServer::wlrBound() const {
    return state_->wlrBound;
}

} // namespace wl
