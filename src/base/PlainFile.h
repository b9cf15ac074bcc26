#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// The contents of a regular file of at most maxBytes. Anything else (a folder, a named pipe, a
// device, a larger file) is absent: a pipe planted where a file belongs can never block the
// reader. With followLinks false, a link in the last component is not followed either.
std::optional<std::string> readPlainFile(const std::string& path, std::size_t maxBytes,
                                         bool followLinks = true);

} // namespace platform
