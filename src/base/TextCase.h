#pragma once

#include <string>
#include <string_view>

namespace platform {

// The full Unicode lower-case mapping of a UTF-8 text in the root locale ("İ" becomes "i̇",
// "ẞ" becomes "ß"). Bytes that are not valid UTF-8 are kept as they are; ASCII letters around
// them are still lowered.
std::string lowercased(std::string_view utf8);

// True when every byte is below 0x80.
constexpr bool isAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

// Appends the UTF-8 form of a code point; a surrogate or a value past U+10FFFF becomes U+FFFD.
void appendUtf8(std::string& out, char32_t c);

// The value of a hexadecimal digit, or -1 when c is none.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace platform
