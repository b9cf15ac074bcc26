#include "base/UnicodeText.h"

#include "base/TextCase.h"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

namespace platform {

namespace {

bool isSeparator(UChar32 c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85)
        return true;
    const auto type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// Byte offsets of the character boundaries after the first, up to `limit` characters.
template <class Visit> void forEachCharacterEnd(std::string_view utf8, Visit visit) {
    UErrorCode status = U_ZERO_ERROR;
    UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) {
        utext_close(text);
        // Without the break rules, every code point counts as one character.
        int32_t i = 0;
        const auto length = static_cast<int32_t>(utf8.size());
        while (i < length) {
            UChar32 c;
            U8_NEXT(reinterpret_cast<const uint8_t*>(utf8.data()), i, length, c);
            if (!visit(static_cast<std::size_t>(i)))
                return;
        }
        return;
    }
    characters->setText(text, status);
    characters->first();
    for (int32_t end = characters->next(); end != icu::BreakIterator::DONE;
         end = characters->next())
        if (!visit(static_cast<std::size_t>(end)))
            break;
    characters.reset();
    utext_close(text);
}

} // namespace

std::size_t utf8SequenceLength(std::string_view utf8, std::size_t at) {
    const auto byte = [&](std::size_t k) {
        return static_cast<unsigned char>(utf8[k]);
    };
    const unsigned char lead = byte(at);
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (lead <= 0x7F)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F; // no UTF-16 surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0; // a continuation byte or an impossible lead
    }
    if (at + length > utf8.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(at + k) < 0x80 || byte(at + k) > 0xBF)
            return 0;
    return length;
}

bool isWellFormedUtf8(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = utf8SequenceLength(utf8, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string canonicalComposition(std::string_view utf8) {
    // ASCII is its own canonical form.
    if (isAscii(utf8))
        return std::string(utf8);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || !nfc)
        return std::string(utf8);
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    nfc->normalizeUTF8(0, icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())), sink,
                       nullptr, status);
    if (U_FAILURE(status))
        return std::string(utf8);
    return out;
}

std::size_t characterCount(std::string_view utf8) {
    std::size_t count = 0;
    forEachCharacterEnd(utf8, [&](std::size_t) {
        ++count;
        return true;
    });
    return count;
}

std::string characterPrefix(std::string_view utf8, std::size_t count) {
    if (count == 0)
        return {};
    std::size_t taken = 0, end = 0;
    forEachCharacterEnd(utf8, [&](std::size_t boundary) {
        end = boundary;
        return ++taken < count;
    });
    return std::string(utf8.substr(0, end));
}

std::vector<std::string> splitAtWhitespaceAndNewlines(std::string_view utf8) {
    std::vector<std::string> pieces;
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    int32_t pieceStart = 0, i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && isSeparator(c)) {
            pieces.emplace_back(utf8.substr(pieceStart, start - pieceStart));
            pieceStart = i;
        }
    }
    pieces.emplace_back(utf8.substr(pieceStart));
    return pieces;
}

} // namespace platform
