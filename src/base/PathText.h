#pragma once

#include <string>

namespace platform {

// The path with "//", "." and ".." folded lexically ("/a/./b/../c/" -> "/a/c"); a relative
// or empty path comes back unchanged.
std::string standardizedPath(const std::string& path);
// The path with every symbolic link resolved, then standardised; a path that does not exist
// keeps its unresolved form (standardised).
std::string resolvingSymlinksInPath(const std::string& path);
// The path without trailing "/" (the root stays "/").
std::string withoutTrailingSlashes(std::string path);
// An absolute home folder other than the root: the only kind a home-relative place may rest on.
bool isUsableHome(const std::string& home);
// True when path is root itself or lies below it (both standardised absolute paths).
bool isPathInside(const std::string& path, const std::string& root);

} // namespace platform
