#include "base/PathText.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

namespace platform {

std::string standardizedPath(const std::string& path) {
    if (path.empty() || path.front() != '/')
        return path;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    std::string result;
    for (const auto& part : parts)
        result += "/" + part;
    return result.empty() ? "/" : result;
}

std::string resolvingSymlinksInPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                         &std::free);
    return standardizedPath(resolved ? std::string(resolved.get()) : path);
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool isUsableHome(const std::string& home) {
    return !home.empty() && home.front() == '/' && withoutTrailingSlashes(home) != "/";
}

bool isPathInside(const std::string& path, const std::string& root) {
    if (root.empty() || path.empty())
        return false;
    if (root == "/")
        return path.front() == '/';
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

} // namespace platform
