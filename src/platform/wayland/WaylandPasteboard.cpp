#include "platform/wayland/WaylandPasteboard.h"

#include "platform/wayland/WaylandConnection.h"
#include "wayland/ext-data-control-v1-client.h"
#include "wayland/wlr-data-control-unstable-v1-client.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QString>
#include <QStringDecoder>
#include <QTextDocumentFragment>
#include <QTimer>

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::wayland {

namespace {

constexpr const char* secretHintType = "x-kde-passwordManagerHint";
const char* const richTextTypes[] = {"text/html", "text/rtf", "application/rtf", "text/richtext"};
// Plain-text forms, best first; the program offers them all for its own text.
const char* const plainTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain",
                                      "STRING", "TEXT"};

// Whether the program ever asks for this type: only those are kept of an offer.
bool isTypeLookedFor(const char* type) {
    const auto same = [type](const char* known) {
        return std::strcmp(type, known) == 0;
    };
    return same(secretHintType) ||
           std::any_of(std::begin(richTextTypes), std::end(richTextTypes), same) ||
           std::any_of(std::begin(plainTextTypes), std::end(plainTextTypes), same);
}

// An offer of more types than this has the compositor asked whether it still hears the program
// (no real offer comes near; the compositor fails only at thousands).
constexpr std::size_t probeAfterTypes = 128;

// A read that held more than this gives its memory back to the system when it ends.
constexpr std::size_t heldMuch = 1u << 20;

WaylandPasteboard* self(void* data) {
    return static_cast<WaylandPasteboard*>(data);
}

template <class T> wl_proxy* untyped(T* object) {
    return reinterpret_cast<wl_proxy*>(object);
}
template <class T> T* typed(wl_proxy* object) {
    return reinterpret_cast<T*>(object);
}

// The generated code of one data control protocol, by the same names for either.
#define TOLVANE_DATA_CONTROL_PROTOCOL(Name, prefix)                                                \
    struct Name {                                                                                  \
        using Manager = prefix##_data_control_manager_v1;                                          \
        using Device = prefix##_data_control_device_v1;                                            \
        using Source = prefix##_data_control_source_v1;                                            \
        using Offer = prefix##_data_control_offer_v1;                                              \
        using DeviceListener = prefix##_data_control_device_v1_listener;                           \
        using SourceListener = prefix##_data_control_source_v1_listener;                           \
        using OfferListener = prefix##_data_control_offer_v1_listener;                             \
        static constexpr auto getDevice = &prefix##_data_control_manager_v1_get_data_device;       \
        static constexpr auto createSource = &prefix##_data_control_manager_v1_create_data_source; \
        static constexpr auto listenToDevice = &prefix##_data_control_device_v1_add_listener;      \
        static constexpr auto setSelection = &prefix##_data_control_device_v1_set_selection;       \
        static constexpr auto destroyDevice = &prefix##_data_control_device_v1_destroy;            \
        static constexpr auto listenToSource = &prefix##_data_control_source_v1_add_listener;      \
        static constexpr auto offer = &prefix##_data_control_source_v1_offer;                      \
        static constexpr auto destroySource = &prefix##_data_control_source_v1_destroy;            \
        static constexpr auto listenToOffer = &prefix##_data_control_offer_v1_add_listener;        \
        static constexpr auto receive = &prefix##_data_control_offer_v1_receive;                   \
        static constexpr auto destroyOffer = &prefix##_data_control_offer_v1_destroy;              \
    }
TOLVANE_DATA_CONTROL_PROTOCOL(ExtDataControl, ext);
TOLVANE_DATA_CONTROL_PROTOCOL(WlrDataControl, zwlr);
#undef TOLVANE_DATA_CONTROL_PROTOCOL

// The events of one protocol's objects, handed to the clipboard untyped.
template <class P> struct Events {
    static void offerType(void* data, typename P::Offer* offer, const char* type) {
        self(data)->offerType(untyped(offer), type);
    }
    static void dataOffer(void* data, typename P::Device*, typename P::Offer* offer) {
        self(data)->offerMade(untyped(offer));
    }
    static void selection(void* data, typename P::Device*, typename P::Offer* offer) {
        self(data)->selectionChanged(untyped(offer));
    }
    static void finished(void* data, typename P::Device*) { self(data)->deviceFinished(); }
    static void primarySelection(void* data, typename P::Device*, typename P::Offer* offer) {
        self(data)->primarySelectionChanged(untyped(offer));
    }
    static void send(void* data, typename P::Source* source, const char* type, int fd) {
        self(data)->sourceSend(untyped(source), type, fd);
    }
    static void cancelled(void* data, typename P::Source* source) {
        self(data)->sourceCancelled(untyped(source));
    }
    static constexpr typename P::OfferListener offerListener{&offerType};
    static constexpr typename P::DeviceListener deviceListener{&dataOffer, &selection, &finished,
                                                               &primarySelection};
    static constexpr typename P::SourceListener sourceListener{&send, &cancelled};
};

} // namespace

// What the clipboard asks of the compositor, over untyped objects: both protocols have the same
// requests and events, so the reading and writing below serve either.
struct DataControlCalls {
    wl_proxy* (*getDevice)(wl_proxy* manager, wl_seat* seat, WaylandPasteboard* listener);
    void (*setSelection)(wl_proxy* device, wl_proxy* source);
    void (*destroyDevice)(wl_proxy* device);
    wl_proxy* (*createSource)(wl_proxy* manager, WaylandPasteboard* listener);
    void (*offer)(wl_proxy* source, const char* type);
    void (*destroySource)(wl_proxy* source);
    void (*listenToOffer)(wl_proxy* offer, WaylandPasteboard* listener);
    void (*receive)(wl_proxy* offer, const char* type, int fd);
    void (*destroyOffer)(wl_proxy* offer);
};

namespace {

template <class P>
const DataControlCalls callsOf{
    [](wl_proxy* manager, wl_seat* seat, WaylandPasteboard* listener) {
        auto* device = P::getDevice(typed<typename P::Manager>(manager), seat);
        P::listenToDevice(device, &Events<P>::deviceListener, listener);
        return untyped(device);
    },
    [](wl_proxy* device, wl_proxy* source) {
        P::setSelection(typed<typename P::Device>(device), typed<typename P::Source>(source));
    },
    [](wl_proxy* device) { P::destroyDevice(typed<typename P::Device>(device)); },
    [](wl_proxy* manager, WaylandPasteboard* listener) {
        auto* source = P::createSource(typed<typename P::Manager>(manager));
        P::listenToSource(source, &Events<P>::sourceListener, listener);
        return untyped(source);
    },
    [](wl_proxy* source, const char* type) { P::offer(typed<typename P::Source>(source), type); },
    [](wl_proxy* source) { P::destroySource(typed<typename P::Source>(source)); },
    [](wl_proxy* offer, WaylandPasteboard* listener) {
        P::listenToOffer(typed<typename P::Offer>(offer), &Events<P>::offerListener, listener);
    },
    [](wl_proxy* offer, const char* type, int fd) {
        P::receive(typed<typename P::Offer>(offer), type, fd);
    },
    [](wl_proxy* offer) { P::destroyOffer(typed<typename P::Offer>(offer)); },
};

const DataControlCalls* callsFor(DataControlFamily family) {
    switch (family) {
    case DataControlFamily::ext:
        return &callsOf<ExtDataControl>;
    case DataControlFamily::wlr:
        return &callsOf<WlrDataControl>;
    case DataControlFamily::none:
        break;
    }
    return nullptr;
}

void onProbeDone(void* data, wl_callback*, uint32_t) {
    self(data)->probeAnswered();
}
const wl_callback_listener probeListener{onProbeDone};

std::optional<std::string> plainTextOfHtml(const std::string& bytes) {
    const QByteArray data = QByteArray::fromStdString(bytes);
    QString html;
    if (data.startsWith("\xff\xfe") || data.startsWith("\xfe\xff")) {
        QStringDecoder decoder(QStringDecoder::Utf16);
        html = decoder(data);
    } else {
        html = QString::fromUtf8(data);
    }
    QString text = QTextDocumentFragment::fromHtml(html).toPlainText();
    text.remove(QChar::ObjectReplacementCharacter);
    if (text.isEmpty())
        return std::nullopt;
    return text.toStdString();
}

// The compositor's socket a connection is made to, as a path a second connection can take; empty
// when it cannot be told (the environment's compositor is then taken).
std::string socketOf(wl_display* display) {
    sockaddr_un address{};
    socklen_t length = sizeof address;
    if (!display ||
        getpeername(wl_display_get_fd(display), reinterpret_cast<sockaddr*>(&address), &length) !=
            0 ||
        address.sun_family != AF_UNIX || length <= offsetof(sockaddr_un, sun_path))
        return {};
    const std::string path(address.sun_path,
                           strnlen(address.sun_path, length - offsetof(sockaddr_un, sun_path)));
    return !path.empty() && path.front() == '/' ? path : std::string();
}

std::string withoutTrailingNul(std::string text) {
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

} // namespace

// One offer of the compositor: its types and what has been read of it.
struct WaylandPasteboard::Offer {
    wl_proxy* offer = nullptr;
    const DataControlCalls* calls = nullptr;
    std::vector<std::string> types; // of those the program reads
    std::size_t announced = 0;      // types told, read or not
    bool unresponsive = false;      // a read ran out of time: nothing more is asked of this change
    std::optional<std::optional<std::string>> text;
    std::optional<bool> secret;
    ~Offer() {
        if (offer)
            calls->destroyOffer(offer);
    }
};

// The program's own selection, and the writes to readers still going on.
struct WaylandPasteboard::Source {
    wl_proxy* source = nullptr;
    const DataControlCalls* calls = nullptr;
    std::optional<std::string> text; // none: a cleared clipboard that offers nothing
    struct Write {
        int fd = -1;
        std::string bytes;
        std::size_t done = 0;
        std::unique_ptr<QSocketNotifier> notifier;
        ~Write() {
            notifier.reset();
            if (fd >= 0)
                close(fd);
        }
    };
    std::vector<std::unique_ptr<Write>> writes;
    ~Source() {
        writes.clear();
        if (source)
            calls->destroySource(source);
    }
};

WaylandPasteboard::WaylandPasteboard(std::shared_ptr<WaylandConnection> session,
                                     std::string socketName)
    : session_(std::move(session)), socketName_(std::move(socketName)) {
    if (!session_ || !session_->isConnected() || !session_->dataControl() || !session_->seat())
        return;
    offered_ = true;
    if (socketName_.empty())
        socketName_ = socketOf(session_->display());
    WaylandConnection::Observer observer;
    observer.lost = [this] {
        // The compositor is gone: so is the clipboard, for good.
        offered_ = false;
        dropLink();
        changed();
    };
    sessionObserver_ = session_->observe(std::move(observer));
    link();
}

WaylandPasteboard::~WaylandPasteboard() {
    alive_.reset();
    sessionObserver_.reset();
    dropLink();
    linkObserver_.reset();
    link_.reset();
}

void WaylandPasteboard::link() {
    // What is left of a link lost before; it is not in the middle of its own events here.
    linkObserver_.reset();
    link_.reset();
    if (!offered_ || !session_->isConnected())
        return;
    auto connection = std::make_shared<WaylandConnection>(socketName_);
    if (!connection->isConnected() || !connection->dataControl() || !connection->seat()) {
        link_ = std::move(connection);
        linkLost();
        return;
    }
    link_ = std::move(connection);
    calls_ = callsFor(link_->dataControlFamily());
    device_ = calls_->getDevice(link_->dataControl(), link_->seat(), this);
    WaylandConnection::Observer observer;
    observer.lost = [this] {
        linkLost();
    };
    linkObserver_ = link_->observe(std::move(observer));
    // The selection of now; an offer the compositor could not send loses this link at once.
    if (!link_->roundtrip() || !device_)
        return;
    relinkDelay_ = firstRelinkDelay;
    // The program's selection ended with the link before: it is put back while nobody has copied
    // since, and given up when somebody has.
    if (own_ && !own_->source && !clearPending_) {
        if (selection_)
            own_.reset();
        else
            setSource(own_->text);
    }
}

void WaylandPasteboard::probeAnswered() {
    if (probe_)
        wl_callback_destroy(probe_);
    probe_ = nullptr;
}

void WaylandPasteboard::dropLink() {
    probeAnswered();
    incoming_.clear();
    selection_.reset();
    if (own_) {
        // The program's selection ended with its link; what it held is offered again by the
        // next one.
        own_->writes.clear();
        if (own_->source)
            own_->calls->destroySource(own_->source);
        own_->source = nullptr;
        if (!offered_)
            own_.reset();
    }
    if (device_)
        calls_->destroyDevice(device_);
    device_ = nullptr;
}

void WaylandPasteboard::linkLost() {
    // The compositor let go of the clipboard's own connection (an offer of more types than it
    // could send, for one): the program's other tools keep theirs, and this one is made again
    // after a pause that doubles while it keeps failing.
    // Another program's copy that the program knew is no longer known: a change. The program's
    // own copy stays what it knows.
    const bool hadSelection = selection_ != nullptr && !own_;
    dropLink();
    if (hadSelection)
        changed();
    if (!offered_ || !QCoreApplication::instance() || relinkPending_)
        return;
    relinkPending_ = true;
    const auto delay = relinkDelay_;
    relinkDelay_ = std::min(relinkDelay_ * 2, lastRelinkDelay);
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(delay, QCoreApplication::instance(), [this, alive] {
        if (!alive.lock())
            return;
        relinkPending_ = false;
        link();
    });
}

bool WaylandPasteboard::isAvailable() const {
    // Copy-back and clearing need the manager too, which the compositor may take back.
    return offered_ && session_->isConnected() && session_->dataControl();
}

bool WaylandPasteboard::isLinked() const {
    // The device's protocol is the manager's: one taken back and another bound since is not.
    return device_ && link_ && link_->isConnected() && link_->dataControl() &&
           callsFor(link_->dataControlFamily()) == calls_;
}

void WaylandPasteboard::offerMade(wl_proxy* offer) {
    auto made = std::make_unique<Offer>();
    made->offer = offer;
    made->calls = calls_;
    calls_->listenToOffer(offer, this);
    incoming_.push_back(std::move(made));
}

void WaylandPasteboard::offerType(wl_proxy* offer, const char* type) {
    // Every name is looked at (a comparison with the few the program reads), and only those are
    // kept: an offer of thousands of types costs no memory, and a text type after all of them
    // is still found.
    for (auto& o : incoming_)
        if (o->offer == offer) {
            // A compositor that cannot send the whole of a long offer stops sending to this
            // connection, and closes it only when it next hears from it: a question then has it
            // closed, and the link made again, instead of left deaf.
            if (++o->announced == probeAfterTypes && !probe_ && link_) {
                probe_ = wl_display_sync(link_->display());
                wl_callback_add_listener(probe_, &probeListener, this);
            }
            if (type && isTypeLookedFor(type) &&
                std::find(o->types.begin(), o->types.end(), type) == o->types.end())
                o->types.emplace_back(type);
            return;
        }
}

void WaylandPasteboard::selectionChanged(wl_proxy* offer) {
    selection_.reset();
    for (auto it = incoming_.begin(); it != incoming_.end(); ++it)
        if ((*it)->offer == offer) {
            selection_ = std::move(*it);
            incoming_.erase(it);
            break;
        }
    // Offers announced and never made the selection are of no more use.
    incoming_.clear();
    changed();
}

void WaylandPasteboard::primarySelectionChanged(wl_proxy* offer) {
    // The primary selection (sent by the standard protocol, whose version 1 has it) is not the
    // clipboard: its offer is let go at once. One the compositor made the selection too stays.
    std::erase_if(incoming_, [offer](const auto& o) { return o->offer == offer; });
}

void WaylandPasteboard::deviceFinished() {
    // The compositor ended the device (its seat went): no clipboard on this desktop any more.
    offered_ = false;
    dropLink();
    changed();
}

void WaylandPasteboard::changed() {
    ++count_;
    if (!changeHandler_ || !QCoreApplication::instance())
        return;
    // Not from inside the compositor's event: the handler may read the new selection.
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, QCoreApplication::instance(), [this, alive] {
        if (alive.lock() && changeHandler_)
            changeHandler_();
    });
}

bool WaylandPasteboard::setChangeHandler(std::function<void()> handler) {
    changeHandler_ = std::move(handler);
    return isAvailable();
}

bool WaylandPasteboard::offers(const char* type) const {
    return selection_ && std::find(selection_->types.begin(), selection_->types.end(), type) !=
                             selection_->types.end();
}

std::optional<std::string> WaylandPasteboard::fetch(const std::string& type) {
    if (!selection_ || selection_->unresponsive || !isLinked())
        return std::nullopt;
    int fds[2];
    // Only this end waits for nothing: the source's end blocks as a pipe's does, since a source
    // may write its text in one plain write.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    selection_->calls->receive(selection_->offer, type.c_str(), fds[1]);
    close(fds[1]);
    // Sending may handle events that came before: the selection may change, or the link go.
    const Offer* asked = selection_.get();
    link_->flush();
    const auto deadline = std::chrono::steady_clock::now() + ownerTimeout_;
    std::string bytes;
    bool held = false;
    // The end of a read: the pipe closed, and the memory of a large one given back.
    const auto finish = [&](std::optional<std::string> result) {
        close(fds[0]);
        if (held) {
            std::string().swap(bytes);
#if defined(__GLIBC__)
            // The allocator keeps large freed blocks for later; a refused or spent read of
            // megabytes goes back to the system now.
            ::malloc_trim(0);
#endif
        }
        return result;
    };
    char buffer[65536];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            // A source still writing, or writing nothing, when time is up: nothing is had of
            // this change, and nothing more is asked of it.
            if (selection_.get() == asked)
                selection_->unresponsive = true;
            return finish(std::nullopt);
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            break;
        const auto got = static_cast<std::size_t>(n);
        if (bytes.size() + got > maxBytes) {
            // More than the cap, as an X11 owner's oversize answer: refused whole, the rest is
            // never read (the source sees its pipe close).
            return finish(std::nullopt);
        }
        // Room for the most a read may hold, taken once when more than one buffer comes: pages
        // the text never reaches cost nothing, and no piece moves the ones before it.
        if (bytes.size() + got > bytes.capacity()) {
            if (!bytes.empty())
                bytes.reserve(maxBytes);
            held = held || bytes.capacity() > heldMuch;
        }
        bytes.append(buffer, got);
    }
    // The source closed its end: what it wrote is the whole of its text, as the protocol has
    // no other end of a transfer.
    close(fds[0]);
    return bytes;
}

std::optional<std::string> WaylandPasteboard::string() {
    if (own_)
        return own_->text;
    if (!selection_)
        return std::nullopt;
    if (selection_->text)
        return *selection_->text;
    // A read may handle events: what it gives is kept only for the offer it was asked of.
    const Offer* asked = selection_.get();
    std::optional<std::string> text;
    for (const char* type : plainTextTypes)
        if (offers(type)) {
            if (auto bytes = fetch(type))
                text = withoutTrailingNul(*bytes);
            break;
        }
    if (!text && selection_.get() == asked && !selection_->unresponsive && offers("text/html"))
        if (auto html = fetch("text/html"))
            text = plainTextOfHtml(*html);
    if (selection_.get() == asked)
        selection_->text = text;
    return text;
}

bool WaylandPasteboard::hasRichText() {
    if (own_)
        return false;
    return std::any_of(std::begin(richTextTypes), std::end(richTextTypes),
                       [&](const char* type) { return offers(type); });
}

bool WaylandPasteboard::isMarkedSecret() {
    if (own_ || !selection_)
        return false;
    if (selection_->secret)
        return *selection_->secret;
    const Offer* asked = selection_.get();
    bool secret = false;
    if (offers(secretHintType)) {
        // An owner that marks a copy secret and then does not say so has it treated as one.
        const auto reply = fetch(secretHintType);
        secret =
            !reply || QByteArray::fromStdString(withoutTrailingNul(*reply)).trimmed() == "secret";
    }
    if (selection_.get() == asked)
        selection_->secret = secret;
    return secret;
}

void WaylandPasteboard::setSource(std::optional<std::string> text) {
    if (!isAvailable())
        return;
    auto source = std::make_unique<Source>();
    if (!isLinked()) {
        // Set when the link is made again.
        source->text = std::move(text);
        own_ = std::move(source);
        return;
    }
    source->calls = calls_;
    source->source = calls_->createSource(link_->dataControl(), this);
    if (text)
        for (const char* type : plainTextTypes)
            calls_->offer(source->source, type);
    source->text = std::move(text);
    calls_->setSelection(device_, source->source);
    own_ = std::move(source);
    link_->flush();
}

void WaylandPasteboard::clearContents() {
    if (!isAvailable())
        return;
    // Empty for this program at once; the compositor is told on the next turn of the event loop,
    // unless a text comes first: a clear followed by a text is then one change for every client,
    // as on X11, and no clipboard manager sees an empty clipboard between.
    own_ = std::make_unique<Source>();
    clearPending_ = true;
    if (!QCoreApplication::instance()) {
        applyPendingClear();
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, QCoreApplication::instance(), [this, alive] {
        if (alive.lock())
            applyPendingClear();
    });
}

void WaylandPasteboard::applyPendingClear() {
    if (!clearPending_)
        return;
    clearPending_ = false;
    setSource(std::nullopt);
}

void WaylandPasteboard::setString(const std::string& text) {
    clearPending_ = false;
    setSource(text);
}

void WaylandPasteboard::sourceSend(wl_proxy* source, const char*, int fd) {
    if (!own_ || own_->source != source || !own_->text) {
        close(fd);
        return;
    }
    // Written as the reader takes it: a reader that never reads holds only its own pipe.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    auto write = std::make_unique<Source::Write>();
    write->fd = fd;
    write->bytes = *own_->text;
    write->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    Source* owner = own_.get();
    Source::Write* w = write.get();
    QObject::connect(w->notifier.get(), &QSocketNotifier::activated, [owner, w] {
        while (w->done < w->bytes.size()) {
            const ssize_t n = ::write(w->fd, w->bytes.data() + w->done, w->bytes.size() - w->done);
            if (n < 0 && errno == EAGAIN)
                return;
            if (n <= 0)
                break;
            w->done += static_cast<std::size_t>(n);
        }
        std::erase_if(owner->writes, [w](const auto& each) { return each.get() == w; });
    });
    owner->writes.push_back(std::move(write));
}

void WaylandPasteboard::sourceCancelled(wl_proxy* source) {
    // Another program took the clipboard.
    if (own_ && own_->source == source)
        own_.reset();
}

} // namespace platform::wayland
