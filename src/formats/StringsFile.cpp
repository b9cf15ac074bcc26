#include "formats/StringsFile.h"

#include "base/TextCase.h"
#include "formats/PropertyList.h"

#include <cstdint>
#include <string_view>

namespace {

using platform::appendUtf8;

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) -> char16_t {
        auto a = static_cast<unsigned char>(bytes[i]);
        auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    std::size_t n = bytes.size() / 2 * 2;
    for (std::size_t i = 0; i < n; i += 2) {
        char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < n) {
            char16_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        appendUtf8(out, u);
    }
    return out;
}

// The text of the file as UTF-8, whichever of the usual encodings it was written in.
std::string decodeText(const std::string& bytes) {
    auto byte = [&](std::size_t i) {
        return static_cast<unsigned char>(bytes[i]);
    };
    if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
        return bytes.substr(3);
    if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE)
        return utf16ToUtf8(std::string_view(bytes).substr(2), false);
    if (bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF)
        return utf16ToUtf8(std::string_view(bytes).substr(2), true);
    // Without a mark, ASCII text in UTF-16 shows as every other byte being zero.
    if (bytes.size() >= 2 && byte(0) == 0 && byte(1) != 0)
        return utf16ToUtf8(bytes, true);
    if (bytes.size() >= 2 && byte(0) != 0 && byte(1) == 0)
        return utf16ToUtf8(bytes, false);
    return bytes;
}

bool isBareChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
}

class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    std::map<std::string, std::string> run(bool& readSomething) {
        std::map<std::string, std::string> pairs;
        skipSpace();
        if (peek() == '{') {
            ++i_;
        }
        while (true) {
            skipSpace();
            if (i_ >= s_.size() || peek() == '}')
                break;
            std::size_t start = i_;
            std::string key, value;
            bool ok = readString(key);
            if (ok) {
                skipSpace();
                if (peek() == ';') {
                    value = key;
                } else if (peek() == '=') {
                    ++i_;
                    skipSpace();
                    ok = readString(value);
                    skipSpace();
                    ok = ok && (peek() == ';' || i_ >= s_.size() || peek() == '}');
                } else {
                    ok = false;
                }
            }
            if (ok) {
                pairs.insert_or_assign(std::move(key), std::move(value));
                readSomething = true;
                if (peek() == ';')
                    ++i_;
            } else {
                // Skip the damaged pair up to its end and go on with the next.
                i_ = start;
                auto end = s_.find(';', i_ + 1);
                if (end == std::string_view::npos)
                    break;
                i_ = end + 1;
            }
        }
        return pairs;
    }

private:
    char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }

    void skipSpace() {
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++i_;
            } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
                auto end = s_.find('\n', i_);
                i_ = end == std::string_view::npos ? s_.size() : end + 1;
            } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '*') {
                auto end = s_.find("*/", i_ + 2);
                i_ = end == std::string_view::npos ? s_.size() : end + 2;
            } else {
                break;
            }
        }
    }

    bool readString(std::string& out) {
        if (peek() == '"')
            return readQuoted(out);
        std::size_t start = i_;
        while (i_ < s_.size() && isBareChar(s_[i_]))
            ++i_;
        if (i_ == start)
            return false;
        out.assign(s_.substr(start, i_ - start));
        return true;
    }

    // A character written after a backslash: what it stands for, and whether it was a \U code
    // (which may be one half of a UTF-16 pair).
    struct Escaped {
        char32_t code = 0;
        bool isCode = false;
    };

    // Reads the escape whose letter `e` follows the backslash, and whatever digits it takes.
    Escaped readEscape(char e) {
        switch (e) {
        case 'n':
            return {'\n'};
        case 't':
            return {'\t'};
        case 'r':
            return {'\r'};
        case 'a':
            return {'\a'};
        case 'b':
            return {'\b'};
        case 'f':
            return {'\f'};
        case 'v':
            return {'\v'};
        case 'U':
        case 'u': {
            char32_t code = 0;
            int digits = 0;
            while (digits < 4 && i_ < s_.size() && platform::hexDigitValue(s_[i_]) >= 0) {
                code = code * 16 + static_cast<char32_t>(platform::hexDigitValue(s_[i_++]));
                ++digits;
            }
            if (digits == 0)
                return {static_cast<unsigned char>(e)};
            return {code, true};
        }
        default:
            if (e >= '0' && e <= '7') {
                auto code = static_cast<char32_t>(e - '0');
                for (int k = 0; k < 2 && i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '7'; ++k)
                    code = code * 8 + static_cast<char32_t>(s_[i_++] - '0');
                return {code};
            }
            return {static_cast<unsigned char>(e)};
        }
    }

    // Adds an escaped character, joining the two halves of a UTF-16 pair given as codes; a half
    // without its partner becomes U+FFFD.
    static void appendEscaped(std::string& out, Escaped escaped, char16_t& pendingHigh) {
        const char32_t code = escaped.code;
        if (escaped.isCode && code >= 0xD800 && code <= 0xDBFF) {
            if (pendingHigh)
                appendUtf8(out, 0xFFFD);
            pendingHigh = static_cast<char16_t>(code);
            return;
        }
        if (escaped.isCode && code >= 0xDC00 && code <= 0xDFFF && pendingHigh) {
            appendUtf8(out, 0x10000 + ((char32_t(pendingHigh) - 0xD800) << 10) + (code - 0xDC00));
            pendingHigh = 0;
            return;
        }
        if (pendingHigh) {
            appendUtf8(out, 0xFFFD);
            pendingHigh = 0;
        }
        if (code == 0)
            return; // a NUL would cut the text short wherever it is shown
        if (code < 0x80 && !escaped.isCode)
            out.push_back(static_cast<char>(code));
        else
            appendUtf8(out, code);
    }

    bool readQuoted(std::string& out) {
        ++i_; // opening quote
        char16_t pendingHigh = 0;
        while (i_ < s_.size()) {
            char c = s_[i_++];
            if (c == '"') {
                if (pendingHigh)
                    appendUtf8(out, 0xFFFD);
                return true;
            }
            if (c != '\\') {
                if (pendingHigh) {
                    appendUtf8(out, 0xFFFD);
                    pendingHigh = 0;
                }
                out.push_back(c);
                continue;
            }
            if (i_ >= s_.size())
                return false;
            appendEscaped(out, readEscape(s_[i_++]), pendingHigh);
        }
        return false; // no closing quote
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

} // namespace

std::optional<std::map<std::string, std::string>> parseStringsFile(const std::string& bytes) {
    if (bytes.empty())
        return std::nullopt;
    if (bytes.starts_with("bplist") || bytes.find("<plist") != std::string::npos) {
        if (auto value = platform::plist::decode(bytes)) {
            const auto* dictionary = value->asDictionary();
            if (!dictionary)
                return std::nullopt;
            std::map<std::string, std::string> pairs;
            for (const auto& [key, item] : *dictionary)
                if (const auto* text = item.asString())
                    pairs.emplace(key, *text);
            return pairs;
        }
        if (bytes.starts_with("bplist"))
            return std::nullopt;
    }
    bool readSomething = false;
    auto pairs = Parser(decodeText(bytes)).run(readSomething);
    if (!readSomething)
        return std::nullopt;
    return pairs;
}
