#include "platform/qt/QtPasteboard.h"

#include "platform/qt/QtPasteboardSelection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>
#include <QString>
#include <QStringDecoder>
#include <QTextDocumentFragment>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace platform::qtbackend {

namespace {

using Clock = SelectionReader::Clock;

constexpr const char* secretHintType = "x-kde-passwordManagerHint";
// Formatted text arrives as HTML (browsers) or RTF (word processors).
const char* const richTextTypes[] = {"text/html", "text/rtf", "application/rtf", "text/richtext"};
// Plain-text forms, best first.
const char* const plainTextTypes[] = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain",
                                      "STRING"};

// The forms the program ever looks for; whatever else an owner lists is never named.
const std::vector<std::string>& formsLookedAt() {
    static const std::vector<std::string> forms = [] {
        std::vector<std::string> all(std::begin(plainTextTypes), std::end(plainTextTypes));
        all.insert(all.end(), std::begin(richTextTypes), std::end(richTextTypes));
        all.push_back(secretHintType);
        return all;
    }();
    return forms;
}

QClipboard* clipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

// HTML as the text a reader sees; images and other objects leave nothing behind.
std::optional<std::string> plainTextOfHtml(const QString& html) {
    QString text = QTextDocumentFragment::fromHtml(html).toPlainText();
    text.remove(QChar::ObjectReplacementCharacter);
    if (text.isEmpty())
        return std::nullopt;
    return text.toStdString();
}

QString decodeHtml(const std::string& bytes) {
    const QByteArray data = QByteArray::fromStdString(bytes);
    // Some browsers send HTML as UTF-16 with a byte-order mark.
    if (data.startsWith("\xff\xfe") || data.startsWith("\xfe\xff")) {
        QStringDecoder decoder(QStringDecoder::Utf16);
        return decoder(data);
    }
    return QString::fromUtf8(data);
}

std::string withoutTrailingNul(std::string text) {
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

} // namespace

struct QtPasteboard::Snapshot {
    long count = -1;
    // The program owns the clipboard: Qt holds the data in this process.
    bool local = true;
    // The owner let a request time out; nothing more is asked about this change.
    bool unresponsive = false;
    std::optional<Clock::time_point> deadline;
    std::optional<std::vector<std::string>> targets;
    // The best plain-text form, asked together with the list of forms.
    std::optional<SelectionReader::Reply> firstText;
    std::optional<std::optional<std::string>> text;
    std::optional<bool> secret;
    std::optional<bool> rich;

    bool offers(const std::string& type) const {
        return targets && std::find(targets->begin(), targets->end(), type) != targets->end();
    }
};

QtPasteboard::QtPasteboard()
    : context_(std::make_unique<QObject>()), count_(std::make_shared<long>(0)),
      snapshot_(std::make_unique<Snapshot>()) {
    if (QClipboard* board = clipboard()) {
        QObject::connect(board, &QClipboard::dataChanged, context_.get(), [this] {
            ++*count_;
            if (changed_) {
                // The handler may replace itself.
                auto handler = changed_;
                handler();
            }
        });
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         context_.get(), [this] { finishClear(); });
        const QString platform = QGuiApplication::platformName();
        // The clipboard of the offscreen and minimal platforms lives in this process.
        notifies_ = platform == QLatin1String("xcb") || platform == QLatin1String("offscreen") ||
                    platform == QLatin1String("minimal");
        if (platform == QLatin1String("xcb")) {
            reader_ = std::make_unique<SelectionReader>();
            if (!reader_->isAvailable())
                reader_.reset();
        }
    }
}

QtPasteboard::~QtPasteboard() = default;

long QtPasteboard::changeCount() const {
    return *count_;
}

bool QtPasteboard::setChangeHandler(std::function<void()> handler) {
    changed_ = notifies_ ? std::move(handler) : std::function<void()>();
    return notifies_;
}

std::size_t QtPasteboard::ownerRequests() const {
    return reader_ ? reader_->requestsSent() : 0;
}

void QtPasteboard::finishClear() {
    if (!clearPending_)
        return;
    clearPending_ = false;
    if (QClipboard* board = clipboard())
        board->clear(QClipboard::Clipboard);
}

QtPasteboard::Snapshot& QtPasteboard::current(bool withText) {
    finishClear();
    if (snapshot_->count != *count_) {
        *snapshot_ = Snapshot{};
        snapshot_->count = *count_;
        QClipboard* board = clipboard();
        snapshot_->local =
            !reader_ || (own_ && own_->count == *count_) || (board && board->ownsClipboard());
        if (snapshot_->local)
            readLocal(*snapshot_);
    }
    Snapshot& s = *snapshot_;
    if (!s.local && !s.targets) {
        s.deadline = Clock::now() + ownerTimeout_;
        // The text is what is asked for nearly every time the forms are: both in one wait.
        std::vector<std::string> asked{"TARGETS"};
        if (withText)
            asked.push_back(plainTextTypes[0]);
        auto replies = reader_->fetchAll(asked, *s.deadline);
        s.unresponsive =
            std::any_of(replies.begin(), replies.end(), [](const SelectionReader::Reply& r) {
                return r.outcome == SelectionReader::Outcome::TimedOut;
            });
        s.targets = reader_->offeredAmong(replies[0].bytes, formsLookedAt());
        if (withText)
            s.firstText = std::move(replies[1]);
    }
    return s;
}

std::optional<std::string> QtPasteboard::string() {
    Snapshot& s = current(true);
    if (s.text)
        return *s.text;
    s.text = std::optional<std::string>();
    auto fetch = [&](const std::string& type) -> std::optional<std::string> {
        if (!s.offers(type))
            return std::nullopt;
        std::optional<SelectionReader::Reply> asked;
        if (type == plainTextTypes[0] && s.firstText)
            asked = std::exchange(s.firstText, std::nullopt);
        else if (!s.unresponsive)
            asked = reader_->fetch(type, *s.deadline);
        if (!asked)
            return std::nullopt;
        auto& reply = *asked;
        if (reply.outcome == SelectionReader::Outcome::TimedOut)
            s.unresponsive = true;
        if (reply.outcome != SelectionReader::Outcome::Answered)
            return std::nullopt;
        return withoutTrailingNul(std::move(reply.bytes));
    };
    for (const std::string type : plainTextTypes) {
        if (auto bytes = fetch(type)) {
            const QByteArray data = QByteArray::fromStdString(*bytes);
            // Re-encoded through QString so that the text is always valid UTF-8.
            s.text = (type == "STRING" ? QString::fromLatin1(data) : QString::fromUtf8(data))
                         .toStdString();
            return *s.text;
        }
    }
    if (auto html = fetch("text/html"))
        s.text = plainTextOfHtml(decodeHtml(*html));
    return *s.text;
}

bool QtPasteboard::hasRichText() {
    Snapshot& s = current(false);
    if (s.rich)
        return *s.rich;
    return std::any_of(std::begin(richTextTypes), std::end(richTextTypes),
                       [&](const char* type) { return s.offers(type); });
}

bool QtPasteboard::isMarkedSecret() {
    // Asked just before the text is read.
    Snapshot& s = current(true);
    if (s.secret)
        return *s.secret;
    s.secret = false;
    if (!s.offers(secretHintType))
        return false;
    // An owner that marks a copy secret and then does not say so has it treated as one.
    if (s.unresponsive) {
        s.secret = true;
        return true;
    }
    auto reply = reader_->fetch(secretHintType, *s.deadline);
    if (reply.outcome == SelectionReader::Outcome::TimedOut) {
        s.unresponsive = true;
        s.secret = true;
    } else {
        s.secret = QByteArray::fromStdString(withoutTrailingNul(reply.bytes)).trimmed() == "secret";
    }
    return *s.secret;
}

// What the program itself holds on the clipboard, read once per change: asking Qt for it costs
// a round trip to the X server each time.
void QtPasteboard::readLocal(Snapshot& s) {
    s.text = std::optional<std::string>();
    s.rich = false;
    s.secret = false;
    if (own_ && own_->count == s.count) {
        s.text = own_->text;
        return;
    }
    QClipboard* board = clipboard();
    const QMimeData* data = board ? board->mimeData(QClipboard::Clipboard) : nullptr;
    if (!data)
        return;
    if (data->hasText())
        s.text = data->text().toStdString();
    else if (data->hasHtml())
        s.text = plainTextOfHtml(data->html());
    s.rich = std::any_of(std::begin(richTextTypes), std::end(richTextTypes),
                         [&](const char* type) { return data->hasFormat(type); });
    s.secret = data->data(secretHintType).trimmed() == "secret";
}

// The clear is made when the event loop next runs, or before the next read: a text put on the
// clipboard meanwhile replaces everything anyway, so a clear followed by a text costs one change
// of owner instead of two (each a round trip, and an event for every clipboard watcher).
void QtPasteboard::clearContents() {
    own_.reset();
    if (clearPending_ || !clipboard())
        return;
    clearPending_ = true;
    QTimer::singleShot(0, context_.get(), [this] { finishClear(); });
}

void QtPasteboard::setString(const std::string& text) {
    clearPending_ = false;
    QClipboard* board = clipboard();
    if (!board)
        return;
    board->setText(QString::fromStdString(text), QClipboard::Clipboard);
    // Qt tells of its own change at once.
    own_ = Own{*count_, QString::fromStdString(text).toStdString()};
}

} // namespace platform::qtbackend
