#include "platform/qt/QtPasteboardSelection.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>

namespace platform::qtbackend {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Owned = std::unique_ptr<T, FreeDeleter>;

// Properties that receive the data; a request that timed out leaves its property to a late
// answer and the next request takes another, so a stale reply is never read as a fresh one.
constexpr int propertyCount = 4;

} // namespace

struct SelectionReader::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
    xcb_atom_t clipboard = 0, targets = 0, incr = 0;
    xcb_atom_t properties[propertyCount] = {};
    int nextProperty = 0;
    std::map<std::string, xcb_atom_t> atoms;
    std::map<xcb_atom_t, std::string> names;

    ~Connection() {
        if (c)
            xcb_disconnect(c);
    }

    xcb_atom_t intern(const std::string& name) {
        if (auto found = atoms.find(name); found != atoms.end())
            return found->second;
        Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr));
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        if (atom != XCB_ATOM_NONE) {
            atoms[name] = atom;
            names[atom] = name;
        }
        return atom;
    }

    std::string nameOf(xcb_atom_t atom) {
        if (auto found = names.find(atom); found != names.end())
            return found->second;
        Owned<xcb_get_atom_name_reply_t> reply(
            xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
        if (!reply)
            return {};
        std::string name(xcb_get_atom_name_name(reply.get()),
                         static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
        names[atom] = name;
        atoms[name] = atom;
        return name;
    }

    // Drops what earlier requests left in the queue.
    void drain() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c))
            std::free(event);
    }

    // The next event that `wanted` accepts, or null at the deadline or when the server goes.
    template <class Wanted>
    Owned<xcb_generic_event_t> waitFor(Wanted wanted, Clock::time_point end) {
        while (true) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                Owned<xcb_generic_event_t> owned(event);
                if (wanted(event))
                    return owned;
            }
            if (xcb_connection_has_error(c))
                return nullptr;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0)
                return nullptr;
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(left));
        }
    }

    // The whole value of a property on our window; absent type when there is none.
    bool readProperty(xcb_atom_t property, std::string& bytes, xcb_atom_t& type) {
        bytes.clear();
        type = XCB_ATOM_NONE;
        uint32_t offset = 0;
        while (true) {
            // 4 MB a reply: the server answers long values in pieces.
            Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
                c,
                xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, offset,
                                 1u << 20),
                nullptr));
            if (!reply)
                return false;
            type = reply->type;
            if (type == XCB_ATOM_NONE)
                return false;
            const int length = xcb_get_property_value_length(reply.get());
            if (bytes.size() + static_cast<std::size_t>(length) > maxBytes)
                return false;
            bytes.append(static_cast<const char*>(xcb_get_property_value(reply.get())),
                         static_cast<std::size_t>(length));
            if (reply->bytes_after == 0 || length == 0)
                break;
            offset += static_cast<uint32_t>(length) / 4;
        }
        xcb_delete_property(c, window, property);
        xcb_flush(c);
        return true;
    }
};

SelectionReader::SelectionReader() : x_(std::make_unique<Connection>()) {
    int screenNumber = 0;
    x_->c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(x_->c)) {
        xcb_disconnect(x_->c);
        x_->c = nullptr;
        return;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(x_->c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.data) {
        xcb_disconnect(x_->c);
        x_->c = nullptr;
        return;
    }
    // An unmapped input-only window: the requestor, told of every change of its properties.
    x_->window = xcb_generate_id(x_->c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(x_->c, XCB_COPY_FROM_PARENT, x_->window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    x_->clipboard = x_->intern("CLIPBOARD");
    x_->targets = x_->intern("TARGETS");
    x_->incr = x_->intern("INCR");
    for (int i = 0; i < propertyCount; ++i)
        x_->properties[i] = x_->intern("TOLVANE_CLIPBOARD_" + std::to_string(i));
}

SelectionReader::~SelectionReader() = default;

bool SelectionReader::isAvailable() const {
    return x_->c && x_->clipboard != XCB_ATOM_NONE;
}

SelectionReader::Reply SelectionReader::targets(Clock::time_point deadline) {
    return fetch("TARGETS", deadline);
}

std::vector<std::string> SelectionReader::targetNames(const std::string& bytes) {
    std::vector<std::string> names;
    if (!isAvailable())
        return names;
    const std::size_t count = bytes.size() / sizeof(xcb_atom_t);
    std::vector<xcb_atom_t> atoms(count);
    if (count)
        std::memcpy(atoms.data(), bytes.data(), count * sizeof(xcb_atom_t));
    for (xcb_atom_t atom : atoms)
        if (atom != XCB_ATOM_NONE)
            if (std::string name = x_->nameOf(atom); !name.empty())
                names.push_back(std::move(name));
    return names;
}

SelectionReader::Reply SelectionReader::fetch(const std::string& target,
                                              Clock::time_point deadline) {
    Reply result;
    if (!isAvailable())
        return result;
    const xcb_atom_t targetAtom = x_->intern(target);
    if (targetAtom == XCB_ATOM_NONE)
        return result;
    const xcb_atom_t property = x_->properties[x_->nextProperty];
    x_->drain();
    xcb_delete_property(x_->c, x_->window, property);
    xcb_convert_selection(x_->c, x_->window, x_->clipboard, targetAtom, property, XCB_CURRENT_TIME);
    xcb_flush(x_->c);
    ++requests_;

    const xcb_window_t window = x_->window;
    auto notified = x_->waitFor(
        [&](xcb_generic_event_t* event) {
            if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                return false;
            auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(event);
            return n->requestor == window && n->selection == x_->clipboard &&
                   n->target == targetAtom;
        },
        deadline);
    if (!notified) {
        result.outcome = Outcome::TimedOut;
        x_->nextProperty = (x_->nextProperty + 1) % propertyCount;
        return result;
    }
    auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(notified.get());
    if (n->property == XCB_ATOM_NONE)
        return result;

    xcb_atom_t type = XCB_ATOM_NONE;
    std::string bytes;
    if (!x_->readProperty(property, bytes, type))
        return result;
    if (type != x_->incr) {
        result.outcome = Outcome::Answered;
        result.bytes = std::move(bytes);
        return result;
    }

    // A transfer in pieces: deleting the property (done by the read) asks for the next one,
    // and an empty piece ends it.
    const auto pieceTime = deadline - Clock::now();
    std::string whole;
    while (true) {
        auto piece = x_->waitFor(
            [&](xcb_generic_event_t* event) {
                if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                    return false;
                auto* p = reinterpret_cast<xcb_property_notify_event_t*>(event);
                return p->window == window && p->atom == property &&
                       p->state == XCB_PROPERTY_NEW_VALUE;
            },
            Clock::now() + std::max(pieceTime, Clock::duration(std::chrono::milliseconds(100))));
        if (!piece) {
            result.outcome = Outcome::TimedOut;
            x_->nextProperty = (x_->nextProperty + 1) % propertyCount;
            return result;
        }
        if (!x_->readProperty(property, bytes, type))
            return result;
        if (bytes.empty())
            break;
        if (whole.size() + bytes.size() > maxBytes) {
            // Refuse, and leave the rest of the transfer to the owner's own timeout.
            x_->nextProperty = (x_->nextProperty + 1) % propertyCount;
            return result;
        }
        whole += bytes;
    }
    result.outcome = Outcome::Answered;
    result.bytes = std::move(whole);
    return result;
}

} // namespace platform::qtbackend
