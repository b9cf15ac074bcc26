#pragma once

#include <string>

namespace platform {

// The path with "//", "." and ".." folded lexically ("/a/./b/../c/" -> "/a/c"); a relative
// or empty path comes back unchanged.
std::string standardizedPath(const std::string& path);
// The path with every symbolic link resolved, then standardised; a path that does not exist
// keeps its unresolved form (standardised).
std::string resolvingSymlinksInPath(const std::string& path);
// True when path is root itself or lies below it (both standardised absolute paths).
bool isPathInside(const std::string& path, const std::string& root);

} // namespace platform
