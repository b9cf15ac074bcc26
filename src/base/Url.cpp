#include "base/Url.h"

#include "base/TextCase.h"

#include <cctype>
#include <vector>

namespace platform {

namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/' || c == '!' || c == '$' || c == '&' ||
           c == '\'' || c == '(' || c == ')' || c == '*' || c == '+' || c == ',' || c == ';' ||
           c == '=' || c == ':' || c == '@';
}

std::string stripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

Url Url::fileURLWithPath(std::string path, bool isDirectory) {
    Url url;
    url.isDirectory_ = isDirectory || (path.size() > 1 && path.back() == '/');
    url.path_ = stripTrailingSlashes(std::move(path));
    return url;
}

std::optional<Url> Url::fromString(const std::string& text) {
    static const std::string scheme = "file://";
    if (text.compare(0, scheme.size(), scheme) != 0)
        return std::nullopt;
    std::string rest = text.substr(scheme.size());
    // "file://localhost/path" names the same file as "file:///path".
    if (rest.compare(0, 9, "localhost") == 0)
        rest.erase(0, 9);
    if (rest.empty() || rest.front() != '/')
        return std::nullopt;
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%') {
            if (i + 2 >= rest.size())
                return std::nullopt;
            int hi = hexDigitValue(rest[i + 1]);
            int lo = hexDigitValue(rest[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            char decoded = static_cast<char>(hi * 16 + lo);
            if (decoded == '\0')
                return std::nullopt;
            path.push_back(decoded);
            i += 2;
        } else if (rest[i] == '?' || rest[i] == '#') {
            break;
        } else {
            path.push_back(rest[i]);
        }
    }
    bool isDirectory = path.size() > 1 && path.back() == '/';
    return fileURLWithPath(std::move(path), isDirectory);
}

namespace {

bool hasScheme(const std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return text.find_first_of("/?#") > colon;
}

// Removes "." and ".." segments from an absolute path; ".." never climbs above the root.
std::string withoutDotSegments(const std::string& path) {
    std::vector<std::string> kept;
    std::size_t start = 1;
    bool trailing = false;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string segment = path.substr(start, end - start);
        trailing = end == path.size() && (segment == "." || segment == "..");
        if (segment == "..") {
            if (!kept.empty())
                kept.pop_back();
        } else if (segment != ".") {
            kept.push_back(std::move(segment));
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& segment : kept)
        out += "/" + segment;
    if (out.empty() || trailing)
        out += "/";
    return out;
}

} // namespace

std::optional<Url> Url::fromString(const std::string& text, const Url& base) {
    if (hasScheme(text))
        return fromString(text);
    if (base.isEmpty())
        return std::nullopt;
    std::string reference = text.substr(0, text.find_first_of("?#"));
    if (reference.starts_with("//"))
        return fromString("file:" + reference);
    const std::string basePath = base.absoluteString().substr(std::string("file://").size());
    if (reference.empty())
        return fromString("file://" + basePath);
    std::string merged = reference.front() == '/'
                             ? reference
                             : basePath.substr(0, basePath.rfind('/') + 1) + reference;
    return fromString("file://" + withoutDotSegments(merged));
}

std::string Url::absoluteString() const {
    std::string out = "file://";
    for (unsigned char c : path_) {
        if (isUnreserved(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            static const char* digits = "0123456789ABCDEF";
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    if (isDirectory_ && (out.empty() || out.back() != '/'))
        out.push_back('/');
    return out;
}

std::string Url::lastPathComponent() const {
    return platform::lastPathComponent(path_);
}

std::string Url::pathExtension() const {
    return platform::pathExtension(path_);
}

std::string Url::deletingPathExtension() const {
    std::string ext = pathExtension();
    if (ext.empty())
        return lastPathComponent();
    std::string name = lastPathComponent();
    return name.substr(0, name.size() - ext.size() - 1);
}

std::string lastPathComponent(const std::string& path) {
    std::string trimmed = stripTrailingSlashes(path);
    if (trimmed == "/")
        return "/";
    auto slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string pathExtension(const std::string& path) {
    std::string name = lastPathComponent(path);
    auto dot = name.rfind('.');
    // A leading dot names a hidden file, not an extension.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return {};
    return name.substr(dot + 1);
}

} // namespace platform
