#include "formats/PropertyListXml.h"

#include "formats/PropertyListText.h"

#include <QBuffer>
#include <QByteArray>
#include <QXmlStreamReader>

#include <cctype>
#include <charconv>
#include <limits>
#include <vector>

namespace platform::plist {

namespace {

using text::storableText;

std::string utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string trimmed(const QString& text) {
    return utf8(text.trimmed());
}

// Decimal, optionally signed (a negative count keeps its two's complement), or "0x" hexadecimal.
std::optional<std::uint64_t> parseInteger(const std::string& s) {
    std::string_view v = s;
    bool negative = false;
    if (v.starts_with('-') || v.starts_with('+')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    int base = 10;
    if (v.starts_with("0x") || v.starts_with("0X")) {
        base = 16;
        v.remove_prefix(2);
    }
    std::uint64_t n = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), n, base);
    if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size())
        return std::nullopt;
    return negative ? ~n + 1 : n;
}

std::optional<double> parseReal(const std::string& s) {
    std::string_view v = s;
    if (v == "+infinity" || v == "infinity" || v == "inf" || v == "+inf")
        return std::numeric_limits<double>::infinity();
    if (v == "-infinity" || v == "-inf")
        return -std::numeric_limits<double>::infinity();
    if (v == "nan")
        return std::numeric_limits<double>::quiet_NaN();
    if (v.starts_with('+'))
        v.remove_prefix(1);
    double d = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), d);
    if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size())
        return std::nullopt;
    return d;
}

std::optional<Bytes> parseBase64(const std::string& s) {
    Bytes out;
    out.reserve(s.size() / 4 * 3);
    std::uint32_t bits = 0;
    int count = 0;
    bool padding = false;
    for (char c : s) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=') {
            padding = true;
            continue;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        else
            return std::nullopt;
        if (padding)
            return std::nullopt; // text after the padding
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        if (++count == 4) {
            out.push_back(static_cast<std::uint8_t>(bits >> 16));
            out.push_back(static_cast<std::uint8_t>(bits >> 8));
            out.push_back(static_cast<std::uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    if (count == 1)
        return std::nullopt;
    if (count == 2)
        out.push_back(static_cast<std::uint8_t>(bits >> 4));
    if (count == 3) {
        out.push_back(static_cast<std::uint8_t>(bits >> 10));
        out.push_back(static_cast<std::uint8_t>(bits >> 2));
    }
    return out;
}

struct Frame {
    bool isDictionary;
    PlistArray items;
    PlistDictionary members;
    std::optional<std::string> key;
};

// Start tags in the text, counted roughly: every "<" before a name. Comments and CDATA may hold
// more, never fewer, so the real count can only be smaller.
std::uint64_t roughStartTags(std::string_view bytes) {
    std::uint64_t count = 0;
    for (std::size_t at = bytes.find('<'); at != std::string_view::npos;
         at = bytes.find('<', at + 1)) {
        const auto next = at + 1 < bytes.size() ? static_cast<unsigned char>(bytes[at + 1]) : 0;
        count += std::isalpha(next) || next == '_' || next == ':' || next >= 0x80;
    }
    return count;
}

// The elements of the document (the root <plist> included), without building anything.
std::uint64_t startElements(QByteArray& data) {
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&device);
    std::uint64_t count = 0;
    while (!xml.atEnd() && count <= plist::kMaxObjects + 1)
        count += xml.readNext() == QXmlStreamReader::StartElement;
    return count;
}

// A document with more elements than values may have, found before any is built.
bool hasTooManyElements(std::string_view bytes) {
    if (roughStartTags(bytes) <= plist::kMaxObjects + 1)
        return false;
    QByteArray all = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return startElements(all) > plist::kMaxObjects + 1;
}

// The value of a leaf element from its text; nothing when the text is not one of its type.
std::optional<PlistValue> leafValue(const QString& element, const QString& text) {
    if (element == u"string")
        return PlistValue(storableText(utf8(text)));
    if (element == u"true" || element == u"false") {
        if (!text.trimmed().isEmpty())
            return std::nullopt;
        return PlistValue(element == u"true");
    }
    if (element == u"integer") {
        if (auto n = parseInteger(trimmed(text)))
            return PlistValue(*n);
    } else if (element == u"real") {
        if (auto d = parseReal(trimmed(text)))
            return PlistValue(*d);
    } else if (element == u"date") {
        if (auto t = plist::text::parseIsoDate(trimmed(text)))
            return PlistValue::dateSinceReferenceDate(*t);
    } else if (element == u"data") {
        if (auto d = parseBase64(utf8(text)))
            return PlistValue(std::move(*d));
    }
    return std::nullopt;
}

// Builds the value of one document as its elements go by. Each step says whether the document
// is still a property list.
class XmlDocument {
public:
    explicit XmlDocument(QIODevice* device) : xml_(device) {}

    std::optional<PlistValue> read() {
        while (!xml_.atEnd()) {
            bool ok = true;
            switch (xml_.readNext()) {
            case QXmlStreamReader::StartElement:
                ok = startElement();
                break;
            case QXmlStreamReader::EndElement:
                ok = endElement();
                break;
            case QXmlStreamReader::Characters:
                ok = xml_.isWhitespace();
                break;
            case QXmlStreamReader::Invalid:
                ok = false;
                break;
            default: // the declaration, the document type, comments, processing instructions
                break;
            }
            if (!ok)
                return std::nullopt;
        }
        if (xml_.hasError() || !plistClosed_)
            return std::nullopt;
        return std::move(result_);
    }

private:
    bool startElement() {
        const auto name = xml_.name();
        if (!inPlist_) {
            if (name != u"plist" || plistClosed_)
                return false;
            inPlist_ = true;
            return true;
        }
        if (++objects_ > plist::kMaxObjects)
            return false;
        if (name == u"key")
            return startKey();
        if (!stack_.empty() && stack_.back().isDictionary && !stack_.back().key)
            return false; // a value without its key
        if (name == u"array" || name == u"dict") {
            if (stack_.size() + 1 > plist::kMaxDepth || (stack_.empty() && result_))
                return false;
            stack_.push_back(Frame{name == u"dict", {}, {}, {}});
            return true;
        }
        const QString element = name.toString();
        auto text = leafText();
        if (!text)
            return false;
        std::optional<PlistValue> value = leafValue(element, *text);
        return value && attach(std::move(*value));
    }

    bool startKey() {
        if (stack_.empty() || !stack_.back().isDictionary || stack_.back().key)
            return false;
        auto text = leafText();
        if (!text)
            return false;
        stack_.back().key = storableText(utf8(*text));
        return true;
    }

    bool endElement() {
        if (xml_.name() == u"plist") {
            if (!stack_.empty() || !result_)
                return false;
            inPlist_ = false;
            plistClosed_ = true;
            return true;
        }
        if (stack_.empty())
            return false;
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        if (frame.key)
            return false; // a key without its value
        PlistValue value = frame.isDictionary ? PlistValue(std::move(frame.members))
                                              : PlistValue(std::move(frame.items));
        return attach(std::move(value));
    }

    // Places a finished value in its container, or makes it the result.
    bool attach(PlistValue value) {
        if (stack_.empty()) {
            if (result_)
                return false;
            result_ = std::move(value);
            return true;
        }
        Frame& top = stack_.back();
        if (!top.isDictionary) {
            top.items.push_back(std::move(value));
            return true;
        }
        if (!top.key)
            return false;
        top.members.insert_or_assign(std::move(*top.key), std::move(value));
        top.key.reset();
        return true;
    }

    std::optional<QString> leafText() {
        QString text = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml_.hasError())
            return std::nullopt;
        return text;
    }

    QXmlStreamReader xml_;
    std::vector<Frame> stack_;
    std::optional<PlistValue> result_;
    bool inPlist_ = false;
    bool plistClosed_ = false;
    std::uint64_t objects_ = 0;
};

} // namespace

std::optional<PlistValue> decodeXml(std::string_view bytes) {
    if (bytes.size() > plist::kMaxInputBytes || hasTooManyElements(bytes))
        return std::nullopt;
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Read through a device, so the reader decodes the text a block at a time instead of all
    // of it at once.
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    return XmlDocument(&device).read();
}

} // namespace platform::plist
