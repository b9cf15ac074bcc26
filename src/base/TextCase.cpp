#include "base/TextCase.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/utf8.h>

namespace platform {

namespace {

std::string asciiLowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Lowers one run of well-formed UTF-8 through ICU.
bool appendLowered(std::string_view run, std::string& out) {
    UErrorCode status = U_ZERO_ERROR;
    std::string lowered;
    icu::StringByteSink<std::string> sink(&lowered);
    icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(run.data(), static_cast<int32_t>(run.size())),
                              sink, nullptr, status);
    if (U_FAILURE(status))
        return false;
    out += lowered;
    return true;
}

} // namespace

std::string lowercased(std::string_view utf8) {
    // Most names the program compares are plain ASCII: no need for ICU there.
    if (isAscii(utf8))
        return asciiLowered(utf8);

    // Split into well-formed runs, lowering each through ICU and keeping ill-formed bytes as they
    // are, so a name with a stray byte still compares by its readable part.
    std::string out;
    out.reserve(utf8.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    int32_t runStart = 0;
    int32_t i = 0;
    while (i < length) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            std::string_view run = utf8.substr(runStart, start - runStart);
            if (!appendLowered(run, out))
                out += asciiLowered(run);
            out.append(utf8.substr(start, i - start));
            runStart = i;
        }
    }
    std::string_view run = utf8.substr(runStart);
    if (!appendLowered(run, out))
        out += asciiLowered(run);
    return out;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace platform
