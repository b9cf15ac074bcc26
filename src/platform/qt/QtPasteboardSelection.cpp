#include "platform/qt/QtPasteboardSelection.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform::qtbackend {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Owned = std::unique_ptr<T, FreeDeleter>;

// Properties that receive the data, one for each form asked at once; requests that timed out
// leave theirs to a late answer and the next ones take others, so a stale reply is never read
// as a fresh one.
constexpr int propertyCount = 8;
constexpr std::size_t maxFormsAtOnce = 4;

} // namespace

struct SelectionReader::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
    xcb_atom_t clipboard = 0, targets = 0, incr = 0;
    xcb_atom_t properties[propertyCount] = {};
    // Properties that may still hold a value (or receive a late one): each is deleted before it
    // is named in the next request, in the same flush.
    bool holding[propertyCount] = {};
    int nextProperty = 0;
    // Property changes on the window are heard only while a transfer in pieces runs: the
    // answers the reader asks for otherwise are told by the owner's notification alone.
    bool listening = false;
    // Only the names the program itself asks for: a few fixed form names.
    std::map<std::string, xcb_atom_t> atoms;
    // A read held more than a little memory: what it freed is handed back when it ends.
    bool heldMuch = false;
    static constexpr std::size_t much = 1u << 20;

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
        if (atom != XCB_ATOM_NONE)
            atoms[name] = atom;
        return atom;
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

    // The rest of a property value whose first reply is at hand; false when it is longer than
    // `limit` (known from the first reply, before the rest crosses the wire) or the server does
    // not answer. With `erase`, every question asks the server to delete the value once its last
    // byte is sent; `erased` tells whether that happened.
    bool readRest(xcb_atom_t property, Owned<xcb_get_property_reply_t> reply, std::size_t limit,
                  std::string& bytes, xcb_atom_t& type, bool erase, bool& erased) {
        bytes.clear();
        type = XCB_ATOM_NONE;
        erased = false;
        uint32_t offset = 0;
        while (true) {
            if (!reply)
                return false;
            type = reply->type;
            if (type == XCB_ATOM_NONE)
                return false;
            erased = erase && reply->bytes_after == 0;
            const auto length =
                static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
            if (bytes.size() + length + reply->bytes_after > limit) {
                std::string().swap(bytes);
                return false;
            }
            if (bytes.empty() && reply->bytes_after)
                bytes.reserve(length + reply->bytes_after);
            heldMuch = heldMuch || bytes.capacity() > much;
            bytes.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
            if (reply->bytes_after == 0 || length == 0)
                return true;
            offset += static_cast<uint32_t>(length) / 4;
            reply.reset(
                xcb_get_property_reply(c, askProperty(property, offset, maxBytes, erase), nullptr));
        }
    }

    // At most 4 MB a reply: the server answers long values in pieces. A first question for a
    // value with a small limit asks just beyond the limit, so that a longer one costs no more
    // than the reply that tells its length.
    xcb_get_property_cookie_t askProperty(xcb_atom_t property, uint32_t offset, std::size_t limit,
                                          bool erase) {
        const auto words = static_cast<uint32_t>(std::min<std::size_t>(limit / 4 + 1, 1u << 20));
        return xcb_get_property(c, erase ? 1 : 0, window, property, XCB_GET_PROPERTY_TYPE_ANY,
                                offset, words);
    }

    // Deletes what a property may hold before it is named again (sent with the next flush).
    void clear(int index) {
        if (holding[index])
            xcb_delete_property(c, window, properties[index]);
        holding[index] = false;
    }

    void listen(bool on) {
        if (listening == on)
            return;
        const uint32_t events = on ? XCB_EVENT_MASK_PROPERTY_CHANGE : XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &events);
        listening = on;
    }

    enum class Piece { Read, Absent, TooLong };
    // The whole value of a property on our window, deleted by the server as its last byte is
    // sent (in a transfer in pieces, the go-ahead for the next); a value longer than `limit` is
    // left alone.
    Piece readProperty(xcb_atom_t property, std::size_t limit, std::string& bytes,
                       xcb_atom_t& type) {
        Owned<xcb_get_property_reply_t> first(
            xcb_get_property_reply(c, askProperty(property, 0, limit, true), nullptr));
        bool erased = false;
        if (!first || first->type == XCB_ATOM_NONE)
            return Piece::Absent;
        // The reply is sent once the value is gone: the go-ahead has reached the owner.
        if (!readRest(property, std::move(first), limit, bytes, type, true, erased))
            return Piece::TooLong;
        return Piece::Read;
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
    // An unmapped input-only window: the requestor. The owners' notifications reach it whatever
    // it selects.
    x_->window = xcb_generate_id(x_->c);
    xcb_create_window(x_->c, XCB_COPY_FROM_PARENT, x_->window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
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

std::size_t SelectionReader::atomsKnown() const {
    return x_->atoms.size();
}

std::vector<std::string> SelectionReader::offeredAmong(const std::string& bytes,
                                                       const std::vector<std::string>& wanted) {
    std::vector<std::string> offered;
    if (!isAvailable())
        return offered;
    const std::size_t count = std::min(bytes.size() / sizeof(xcb_atom_t), maxTargets);
    std::vector<xcb_atom_t> atoms(count);
    if (count)
        std::memcpy(atoms.data(), bytes.data(), count * sizeof(xcb_atom_t));
    std::sort(atoms.begin(), atoms.end());
    for (const std::string& name : wanted) {
        const xcb_atom_t atom = x_->intern(name);
        if (atom != XCB_ATOM_NONE && std::binary_search(atoms.begin(), atoms.end(), atom))
            offered.push_back(name);
    }
    return offered;
}

SelectionReader::Reply SelectionReader::fetch(const std::string& target,
                                              Clock::time_point deadline) {
    return fetchAll({target}, deadline).front();
}

std::vector<SelectionReader::Reply>
SelectionReader::fetchAll(const std::vector<std::string>& targets, Clock::time_point deadline) {
    std::vector<Reply> results(targets.size());
    if (!isAvailable() || targets.empty() || targets.size() > maxFormsAtOnce)
        return results;
    struct Asked {
        xcb_atom_t target = XCB_ATOM_NONE;
        xcb_atom_t property = XCB_ATOM_NONE;
        bool waiting = false;
        bool delivered = false;
    };
    std::vector<Asked> asked(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i)
        asked[i].target = x_->intern(targets[i]);
    auto limitOf = [&](std::size_t i) {
        return asked[i].target == x_->targets ? maxTargets * sizeof(xcb_atom_t) : maxBytes;
    };

    x_->drain();
    std::vector<int> slots(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (asked[i].target == XCB_ATOM_NONE)
            continue;
        slots[i] = (x_->nextProperty + static_cast<int>(i)) % propertyCount;
        asked[i].property = x_->properties[slots[i]];
        asked[i].waiting = true;
        x_->clear(slots[i]);
        x_->holding[slots[i]] = true;
        xcb_convert_selection(x_->c, x_->window, x_->clipboard, asked[i].target, asked[i].property,
                              XCB_CURRENT_TIME);
        ++requests_;
    }
    xcb_flush(x_->c);

    const xcb_window_t window = x_->window;
    auto waiting = [&] {
        return std::any_of(asked.begin(), asked.end(), [](const Asked& a) { return a.waiting; });
    };
    while (waiting()) {
        std::size_t which = asked.size();
        auto notified = x_->waitFor(
            [&](xcb_generic_event_t* event) {
                if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                    return false;
                auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(event);
                if (n->requestor != window || n->selection != x_->clipboard)
                    return false;
                for (std::size_t i = 0; i < asked.size(); ++i)
                    if (asked[i].waiting && n->target == asked[i].target &&
                        (n->property == XCB_ATOM_NONE || n->property == asked[i].property)) {
                        which = i;
                        return true;
                    }
                return false;
            },
            deadline);
        if (!notified)
            break;
        asked[which].waiting = false;
        asked[which].delivered =
            reinterpret_cast<xcb_selection_notify_event_t*>(notified.get())->property !=
            XCB_ATOM_NONE;
    }
    // Properties that a late answer or an unfinished transfer may still write to.
    bool abandoned = waiting();
    for (std::size_t i = 0; i < asked.size(); ++i)
        if (asked[i].waiting)
            results[i].outcome = Outcome::TimedOut;

    // Every delivered value in one round trip; a transfer in pieces then goes on alone. The last
    // value asked is deleted by the server as it is read, which also starts its transfer in
    // pieces if it is one. The others are deleted with the next request that names their
    // properties: some owners take the deletion of any property on the requestor as the go-ahead
    // for the next piece, so only one deletion may meet a transfer that has yet to start.
    std::size_t erasing = asked.size();
    for (std::size_t i = 0; i < asked.size(); ++i)
        if (asked[i].delivered)
            erasing = i;
    std::vector<xcb_get_property_cookie_t> cookies(asked.size());
    for (std::size_t i = 0; i < asked.size(); ++i)
        if (asked[i].delivered)
            cookies[i] = x_->askProperty(asked[i].property, 0, limitOf(i), i == erasing);
    std::vector<std::size_t> inPieces, refused;
    for (std::size_t i = 0; i < asked.size(); ++i) {
        if (!asked[i].delivered)
            continue;
        Owned<xcb_get_property_reply_t> first(xcb_get_property_reply(x_->c, cookies[i], nullptr));
        xcb_atom_t type = XCB_ATOM_NONE;
        std::string bytes;
        bool erased = false;
        const bool whole = x_->readRest(asked[i].property, std::move(first), limitOf(i), bytes,
                                        type, i == erasing, erased);
        if (erased)
            x_->holding[slots[i]] = false;
        if (whole && type == x_->incr) {
            inPieces.push_back(i);
            continue;
        }
        if (whole) {
            results[i].outcome = Outcome::Answered;
            results[i].bytes = std::move(bytes);
        } else if (!erased && type != XCB_ATOM_NONE) {
            refused.push_back(i);
        }
    }
    for (std::size_t i : inPieces) {
        bool spent = false;
        results[i] = readInPieces(asked[i].property, limitOf(i), deadline, spent);
        abandoned = abandoned || !spent;
        // The last, empty piece was deleted as it was read.
        x_->holding[slots[i]] = !spent;
    }
    // A value refused for its length leaves the server now, once no transfer is under way.
    for (std::size_t i : refused) {
        xcb_delete_property(x_->c, x_->window, asked[i].property);
        x_->holding[slots[i]] = false;
    }
    x_->listen(false);
    if (abandoned)
        x_->nextProperty = (x_->nextProperty + static_cast<int>(targets.size())) % propertyCount;
#if defined(__GLIBC__)
    // The allocator keeps large freed blocks for later; a refused or spent transfer of many
    // megabytes goes back to the system now, not after the program's next large allocation.
    if (x_->heldMuch)
        ::malloc_trim(0);
#endif
    x_->heldMuch = false;
    return results;
}

SelectionReader::Reply SelectionReader::readInPieces(std::uint32_t property, std::size_t limit,
                                                     Clock::time_point deadline, bool& spent) {
    Reply result;
    spent = false;
    // Deleting the property asks for the next piece, and an empty piece ends the transfer. The
    // whole transfer has the read's deadline: an owner that sends its pieces slowly gets no more
    // time than one that sends nothing. Property changes are heard from before the first
    // go-ahead given here. The property is looked at before any wait: it still holds the marker
    // of the transfer (whose deletion as it is read is the go-ahead), or it was deleted as it
    // was first read and the first piece may have come before changes were heard. A look that
    // finds nothing (the piece of an event already read, or none yet) waits again.
    x_->listen(true);
    const xcb_window_t window = x_->window;
    std::string bytes;
    std::string whole;
    bool look = true;
    while (true) {
        if (!look) {
            auto piece = x_->waitFor(
                [&](xcb_generic_event_t* event) {
                    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                        return false;
                    auto* p = reinterpret_cast<xcb_property_notify_event_t*>(event);
                    return p->window == window && p->atom == property &&
                           p->state == XCB_PROPERTY_NEW_VALUE;
                },
                deadline);
            if (!piece) {
                result.outcome = Outcome::TimedOut;
                return result;
            }
        }
        look = false;
        // A piece beyond the limit is not read: the transfer is refused, and the rest is left
        // to the owner's own timeout.
        xcb_atom_t type = XCB_ATOM_NONE;
        const auto read = x_->readProperty(property, limit - whole.size(), bytes, type);
        if (read == Connection::Piece::TooLong)
            return result;
        if (read == Connection::Piece::Absent || type == x_->incr)
            continue;
        if (bytes.empty())
            break;
        // Room for the most the transfer may hold, taken once: pages the pieces never reach
        // cost nothing, and no piece moves the ones before it.
        if (whole.empty())
            whole.reserve(limit);
        whole += bytes;
        x_->heldMuch = x_->heldMuch || whole.capacity() > Connection::much;
    }
    spent = true;
    result.outcome = Outcome::Answered;
    result.bytes = std::move(whole);
    return result;
}

} // namespace platform::qtbackend
