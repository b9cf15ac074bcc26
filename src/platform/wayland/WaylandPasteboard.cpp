#include "platform/wayland/WaylandPasteboard.h"

#include "platform/wayland/WaylandConnection.h"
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
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform::wayland {

namespace {

constexpr const char* secretHintType = "x-kde-passwordManagerHint";
const char* const richTextTypes[] = {"text/html", "text/rtf", "application/rtf", "text/richtext"};
// Plain-text forms, best first; the program offers them all for its own text.
const char* const plainTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain",
                                      "STRING", "TEXT"};
constexpr std::size_t maxTypeLength = 256;

WaylandPasteboard* self(void* data) {
    return static_cast<WaylandPasteboard*>(data);
}

void onOfferType(void* data, zwlr_data_control_offer_v1* offer, const char* type) {
    self(data)->offerType(offer, type);
}
const zwlr_data_control_offer_v1_listener offerListener{onOfferType};

void onDataOffer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    self(data)->offerMade(offer);
}
void onSelection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    self(data)->selectionChanged(offer);
}
void onFinished(void* data, zwlr_data_control_device_v1*) {
    self(data)->deviceFinished();
}
void onPrimary(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    // Bound at version 1, so never sent; an offer that came anyway is not ours to keep.
    if (offer)
        zwlr_data_control_offer_v1_destroy(offer);
}
const zwlr_data_control_device_v1_listener deviceListener{onDataOffer, onSelection, onFinished,
                                                          onPrimary};

void onSend(void* data, zwlr_data_control_source_v1* source, const char* type, int fd) {
    self(data)->sourceSend(source, type, fd);
}
void onCancelled(void* data, zwlr_data_control_source_v1* source) {
    self(data)->sourceCancelled(source);
}
const zwlr_data_control_source_v1_listener sourceListener{onSend, onCancelled};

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

std::string withoutTrailingNul(std::string text) {
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

} // namespace

// One offer of the compositor: its types and what has been read of it.
struct WaylandPasteboard::Offer {
    zwlr_data_control_offer_v1* offer = nullptr;
    std::vector<std::string> types;
    bool unresponsive = false; // a read ran out of time: nothing more is asked of this change
    std::optional<std::optional<std::string>> text;
    std::optional<bool> secret;
    ~Offer() {
        if (offer)
            zwlr_data_control_offer_v1_destroy(offer);
    }
};

// The program's own selection, and the writes to readers still going on.
struct WaylandPasteboard::Source {
    zwlr_data_control_source_v1* source = nullptr;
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
            zwlr_data_control_source_v1_destroy(source);
    }
};

WaylandPasteboard::WaylandPasteboard(std::shared_ptr<WaylandConnection> connection)
    : connection_(std::move(connection)) {
    if (!connection_ || !connection_->isConnected() || !connection_->dataControl() ||
        !connection_->seat())
        return;
    device_ = zwlr_data_control_manager_v1_get_data_device(connection_->dataControl(),
                                                           connection_->seat());
    zwlr_data_control_device_v1_add_listener(device_, &deviceListener, this);
    WaylandConnection::Observer observer;
    observer.lost = [this] {
        incoming_.clear();
        selection_.reset();
        own_.reset();
        if (device_)
            zwlr_data_control_device_v1_destroy(device_);
        device_ = nullptr;
        changed();
    };
    observer_ = connection_->observe(std::move(observer));
    // The selection of now.
    connection_->roundtrip();
}

WaylandPasteboard::~WaylandPasteboard() {
    alive_.reset();
    observer_.reset();
    incoming_.clear();
    selection_.reset();
    own_.reset();
    if (device_)
        zwlr_data_control_device_v1_destroy(device_);
}

bool WaylandPasteboard::isAvailable() const {
    // Copy-back and clearing need the manager too, which the compositor may take back.
    return device_ && connection_->isConnected() && connection_->dataControl();
}

void WaylandPasteboard::offerMade(zwlr_data_control_offer_v1* offer) {
    auto made = std::make_unique<Offer>();
    made->offer = offer;
    zwlr_data_control_offer_v1_add_listener(offer, &offerListener, this);
    incoming_.push_back(std::move(made));
}

void WaylandPasteboard::offerType(zwlr_data_control_offer_v1* offer, const char* type) {
    for (auto* list : {&incoming_})
        for (auto& o : *list)
            if (o->offer == offer) {
                if (o->types.size() < maxTypes && type && std::strlen(type) <= maxTypeLength)
                    o->types.emplace_back(type);
                return;
            }
}

void WaylandPasteboard::selectionChanged(zwlr_data_control_offer_v1* offer) {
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

void WaylandPasteboard::deviceFinished() {
    selection_.reset();
    incoming_.clear();
    if (device_)
        zwlr_data_control_device_v1_destroy(device_);
    device_ = nullptr;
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
    if (!selection_ || selection_->unresponsive || !connection_->isConnected())
        return std::nullopt;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return std::nullopt;
    zwlr_data_control_offer_v1_receive(selection_->offer, type.c_str(), fds[1]);
    close(fds[1]);
    connection_->flush();
    const auto deadline = std::chrono::steady_clock::now() + ownerTimeout_;
    std::string bytes;
    char buffer[65536];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            selection_->unresponsive = true;
            close(fds[0]);
            return std::nullopt;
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
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            // Larger than any history entry may be: not read at all.
            close(fds[0]);
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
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
    std::optional<std::string> text;
    for (const char* type : plainTextTypes)
        if (offers(type)) {
            if (auto bytes = fetch(type))
                text = withoutTrailingNul(*bytes);
            break;
        }
    if (!text && !selection_->unresponsive && offers("text/html"))
        if (auto html = fetch("text/html"))
            text = plainTextOfHtml(*html);
    if (selection_)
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
    bool secret = false;
    if (offers(secretHintType)) {
        // An owner that marks a copy secret and then does not say so has it treated as one.
        const auto reply = fetch(secretHintType);
        secret =
            !reply || QByteArray::fromStdString(withoutTrailingNul(*reply)).trimmed() == "secret";
    }
    selection_->secret = secret;
    return secret;
}

void WaylandPasteboard::setSource(std::optional<std::string> text) {
    if (!isAvailable())
        return;
    auto source = std::make_unique<Source>();
    source->source = zwlr_data_control_manager_v1_create_data_source(connection_->dataControl());
    zwlr_data_control_source_v1_add_listener(source->source, &sourceListener, this);
    if (text)
        for (const char* type : plainTextTypes)
            zwlr_data_control_source_v1_offer(source->source, type);
    source->text = std::move(text);
    zwlr_data_control_device_v1_set_selection(device_, source->source);
    own_ = std::move(source);
    connection_->flush();
}

void WaylandPasteboard::clearContents() {
    setSource(std::nullopt);
}

void WaylandPasteboard::setString(const std::string& text) {
    setSource(text);
}

void WaylandPasteboard::sourceSend(zwlr_data_control_source_v1* source, const char*, int fd) {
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

void WaylandPasteboard::sourceCancelled(zwlr_data_control_source_v1* source) {
    // Another program took the clipboard.
    if (own_ && own_->source == source)
        own_.reset();
}

} // namespace platform::wayland
