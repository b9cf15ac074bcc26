#pragma once

#include <string>
#include <string_view>

namespace platform {

// The full Unicode lower-case mapping of a UTF-8 text in the root locale ("İ" becomes "i̇",
// "ẞ" becomes "ß"). Bytes that are not valid UTF-8 are kept as they are; ASCII letters around
// them are still lowered.
std::string lowercased(std::string_view utf8);

} // namespace platform
