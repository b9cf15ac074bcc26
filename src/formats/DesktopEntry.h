#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The "[Desktop Entry]" group of one desktop entry file.
class DesktopEntry {
public:
    // Entry files are small; a larger file, a pipe, a device, text that is not UTF-8, a NUL byte,
    // a line without "=" or a file whose first group is not "[Desktop Entry]" is not an entry.
    static constexpr std::size_t kMaxFileSize = 256 * 1024;

    static std::optional<DesktopEntry> read(const std::string& path);
    // The entry named `name` in the open folder `folder` (openat: no path lookup again).
    static std::optional<DesktopEntry> readAt(int folder, const std::string& name);
    static std::optional<DesktopEntry> parse(std::string text);

    // The value with the format's escapes (\s \n \t \r \\) undone; absent when the key is not
    // in the group.
    std::optional<std::string> string(const std::string& key) const;
    // Key[ll_CC@mod], Key[ll_CC], Key[ll@mod], Key[ll], then Key, for the user's language
    // (LC_ALL, LC_MESSAGES, LANG: the first that is set).
    std::optional<std::string> localeString(const std::string& key) const;
    bool boolean(const std::string& key) const; // "true" only
    // "Type=Application", not NoDisplay and not Hidden: an application a person can start.
    bool isShownApplication() const;

    // Exec's arguments: quoting undone, field codes removed (see ExecLine.h); absent when the
    // line is broken.
    std::optional<std::vector<std::string>> execArguments() const;
    // The program Exec starts: the first argument after an "env NAME=value ..." prefix.
    std::optional<std::string> execProgram() const;

private:
    struct Span {
        std::uint32_t keyStart, keyLength, valueStart, valueLength;
    };
    // The main group's lines as spans of the file's text; the first of a key counts.
    std::string text_;
    std::vector<Span> spans_;

    std::optional<std::string_view> raw(std::string_view key) const;
};

// The desktop-file id of an entry below an applications folder: its relative path with "/"
// turned into "-" ("kde/foo.desktop" gives "kde-foo.desktop").
std::string desktopFileId(const std::string& relativePath);

// The identifier a desktop-file id carries when it is in reverse-DNS form
// ("org.gnome.Foo.desktop" gives "org.gnome.Foo"); absent otherwise ("foo.desktop").
std::optional<std::string> reverseDnsIdentifier(const std::string& desktopFileId);

} // namespace platform
