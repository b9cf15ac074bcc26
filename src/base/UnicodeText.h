#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Length of the well-formed UTF-8 sequence starting at utf8[at] (no overlong forms, surrogates
// or values beyond U+10FFFF), or 0 when none starts there. A NUL byte is a sequence of one.
std::size_t utf8SequenceLength(std::string_view utf8, std::size_t at);
// Whether the whole text is well-formed UTF-8 in that sense.
bool isWellFormedUtf8(std::string_view utf8);

// The canonical composition (NFC) of a UTF-8 text, so that texts that are canonically
// equivalent compare equal byte for byte. Ill-formed text is returned as it is.
std::string canonicalComposition(std::string_view utf8);

// Characters as a reader counts them (extended grapheme clusters): "e" with a combining accent,
// or a flag, is one.
std::size_t characterCount(std::string_view utf8);
// The first `count` characters.
std::string characterPrefix(std::string_view utf8, std::size_t count);

// The pieces between white space and line breaks (Unicode separators, tab, line feed through
// carriage return, next line), empty pieces included.
std::vector<std::string> splitAtWhitespaceAndNewlines(std::string_view utf8);

} // namespace platform
