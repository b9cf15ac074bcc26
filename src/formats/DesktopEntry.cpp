#include "formats/DesktopEntry.h"

#include "base/UnicodeText.h"
#include "formats/ExecLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string unescaped(const std::string& raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            out.push_back(raw[i]);
            continue;
        }
        switch (raw[++i]) {
        case 's':
            out.push_back(' ');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case '\\':
            out.push_back('\\');
            break;
        default:
            // Unknown escapes are kept as written (Exec quoting uses them).
            out.push_back('\\');
            out.push_back(raw[i]);
        }
    }
    return out;
}

// The user's message locale split into its parts: lang, country, modifier.
struct Locale {
    std::string lang, country, modifier;
};

std::optional<Locale> messagesLocale() {
    const char* value = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* candidate = std::getenv(name);
        if (candidate && *candidate) {
            value = candidate;
            break;
        }
    }
    if (!value || std::strcmp(value, "C") == 0 || std::strcmp(value, "POSIX") == 0)
        return std::nullopt;
    std::string text = value;
    Locale locale;
    if (auto at = text.find('@'); at != std::string::npos) {
        locale.modifier = text.substr(at + 1);
        text.erase(at);
    }
    if (auto dot = text.find('.'); dot != std::string::npos)
        text.erase(dot);
    if (auto underscore = text.find('_'); underscore != std::string::npos) {
        locale.country = text.substr(underscore + 1);
        text.erase(underscore);
    }
    locale.lang = text;
    if (locale.lang.empty())
        return std::nullopt;
    return locale;
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::read(const std::string& path) {
    return readAt(AT_FDCWD, path);
}

std::optional<DesktopEntry> DesktopEntry::readAt(int folder, const std::string& name) {
    // Non-blocking, so a pipe planted as an entry returns at once; fstat then checks what was
    // opened. Catalogues read thousands of entries: one read call usually takes all of one.
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    std::string text;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<std::size_t>(st.st_size) <= kMaxFileSize;
    if (ok) {
        // One byte more than the size, so that a short read shows the end of the file.
        text.resize(static_cast<std::size_t>(st.st_size) + 1);
        std::size_t filled = 0;
        for (;;) {
            const ssize_t n = ::read(fd, text.data() + filled, text.size() - filled);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                ok = false;
                break;
            }
            filled += static_cast<std::size_t>(n);
            if (n == 0 || filled < text.size())
                break;
            // The file grew while being read: take more, up to the cap.
            if (text.size() > kMaxFileSize) {
                ok = false;
                break;
            }
            text.resize(std::min(text.size() * 2, kMaxFileSize + 1));
        }
        text.resize(filled);
    }
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return parse(std::move(text));
}

std::optional<DesktopEntry> DesktopEntry::parse(std::string text) {
    // An entry is UTF-8 throughout and holds no NUL.
    if (text.find('\0') != std::string::npos || !isWellFormedUtf8(text))
        return std::nullopt;
    DesktopEntry entry;
    entry.text_ = std::move(text);
    const std::string_view all(entry.text_);
    const auto isBlank = [](char c) {
        return c == ' ' || c == '\t';
    };
    bool seenGroup = false;
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos)
            end = all.size();
        std::size_t first = start, last = end;
        start = end + 1;
        while (first < last && isBlank(all[first]))
            ++first;
        while (last > first && (isBlank(all[last - 1]) || all[last - 1] == '\r'))
            --last;
        if (first == last || all[first] == '#')
            continue;
        const std::string_view line = all.substr(first, last - first);
        if (line.front() == '[') {
            if (line.back() != ']')
                return std::nullopt;
            // The main group comes first; what follows it (actions) is not read.
            if (seenGroup)
                break;
            if (line != "[Desktop Entry]")
                return std::nullopt;
            seenGroup = true;
            continue;
        }
        if (!seenGroup)
            return std::nullopt;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals == 0)
            return std::nullopt;
        std::size_t keyEnd = equals;
        while (keyEnd > 0 && isBlank(line[keyEnd - 1]))
            --keyEnd;
        std::size_t valueStart = equals + 1;
        while (valueStart < line.size() && isBlank(line[valueStart]))
            ++valueStart;
        if (keyEnd == 0)
            return std::nullopt;
        const auto offset = static_cast<std::uint32_t>(first);
        entry.spans_.push_back({offset, static_cast<std::uint32_t>(keyEnd),
                                offset + static_cast<std::uint32_t>(valueStart),
                                static_cast<std::uint32_t>(line.size() - valueStart)});
    }
    if (!seenGroup)
        return std::nullopt;
    return entry;
}

std::optional<std::string_view> DesktopEntry::raw(std::string_view key) const {
    const std::string_view all(text_);
    for (const Span& span : spans_)
        if (all.substr(span.keyStart, span.keyLength) == key)
            return all.substr(span.valueStart, span.valueLength);
    return std::nullopt;
}

std::optional<std::string> DesktopEntry::string(const std::string& key) const {
    auto value = raw(key);
    if (!value)
        return std::nullopt;
    return unescaped(std::string(*value));
}

std::optional<std::string> DesktopEntry::localeString(const std::string& key) const {
    if (auto locale = messagesLocale()) {
        std::vector<std::string> suffixes;
        if (!locale->country.empty() && !locale->modifier.empty())
            suffixes.push_back(locale->lang + "_" + locale->country + "@" + locale->modifier);
        if (!locale->country.empty())
            suffixes.push_back(locale->lang + "_" + locale->country);
        if (!locale->modifier.empty())
            suffixes.push_back(locale->lang + "@" + locale->modifier);
        suffixes.push_back(locale->lang);
        for (const auto& suffix : suffixes)
            if (auto value = string(key + "[" + suffix + "]"))
                return value;
    }
    return string(key);
}

bool DesktopEntry::boolean(const std::string& key) const {
    auto value = raw(key);
    return value && *value == "true";
}

bool DesktopEntry::isShownApplication() const {
    auto type = raw("Type");
    return type && *type == "Application" && !boolean("NoDisplay") && !boolean("Hidden");
}

std::optional<std::vector<std::string>> DesktopEntry::execArguments() const {
    auto exec = string("Exec");
    if (!exec)
        return std::nullopt;
    return splitExecLine(*exec);
}

std::optional<std::string> DesktopEntry::execProgram() const {
    auto arguments = execArguments();
    if (!arguments)
        return std::nullopt;
    std::size_t i = 0;
    const auto basename = [](const std::string& path) {
        return path.substr(path.rfind('/') + 1);
    };
    if (i < arguments->size() && basename((*arguments)[i]) == "env") {
        ++i;
        // Settings, and options (some of which take a value), come before the program.
        while (i < arguments->size()) {
            const std::string& argument = (*arguments)[i];
            if (argument == "-u" || argument == "--unset" || argument == "-C" ||
                argument == "--chdir")
                i += 2;
            else if (argument.starts_with("-") || argument.find('=') != std::string::npos)
                ++i;
            else
                break;
        }
    }
    if (i >= arguments->size() || (*arguments)[i].empty())
        return std::nullopt;
    return (*arguments)[i];
}

std::string desktopFileId(const std::string& relativePath) {
    std::string id = relativePath;
    for (char& c : id)
        if (c == '/')
            c = '-';
    return id;
}

std::optional<std::string> reverseDnsIdentifier(const std::string& id) {
    constexpr std::string_view suffix = ".desktop";
    if (!id.ends_with(suffix))
        return std::nullopt;
    const std::string name = id.substr(0, id.size() - suffix.size());
    // At least three elements of letters, digits, "_" and "-", none empty or starting with a
    // digit, the first in lower case, as reverse domain names are.
    std::size_t elements = 0;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('.', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string element = name.substr(start, end - start);
        if (element.empty() || (element[0] >= '0' && element[0] <= '9'))
            return std::nullopt;
        for (char c : element) {
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-';
            if (!ok || (elements == 0 && c >= 'A' && c <= 'Z'))
                return std::nullopt;
        }
        ++elements;
        start = end + 1;
    }
    if (elements < 3)
        return std::nullopt;
    return name;
}

} // namespace platform
