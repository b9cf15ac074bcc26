#pragma once

#include <optional>
#include <string>

namespace platform {

// A file location: an absolute POSIX path and whether it names a folder.
// Two URLs are equal when their paths are equal; the directory flag only changes the text form.
class Url {
public:
    Url() = default;
    static Url fileURLWithPath(std::string path, bool isDirectory = false);
    // Parses "file:///..." (percent-encoded, a trailing "/" marks a folder). Absent otherwise.
    static std::optional<Url> fromString(const std::string& text);
    // The same for a reference relative to base ("../b/", "c.txt", "/d"), resolved the standard
    // way; a reference with a scheme of its own ignores the base.
    static std::optional<Url> fromString(const std::string& text, const Url& base);

    // The path without a trailing "/" (except for the root itself).
    const std::string& path() const { return path_; }
    bool hasDirectoryPath() const { return isDirectory_; }
    // "file:///Applications/Paint%20Pro.app/" for a folder.
    std::string absoluteString() const;
    std::string lastPathComponent() const;
    // The part of the last path component after its last "."; empty when there is none.
    std::string pathExtension() const;
    std::string deletingPathExtension() const;
    bool isEmpty() const { return path_.empty(); }

    bool operator==(const Url& other) const { return path_ == other.path_; }

private:
    std::string path_;
    bool isDirectory_ = false;
};

// The same rules on a bare path text.
std::string lastPathComponent(const std::string& path);
std::string pathExtension(const std::string& path);

} // namespace platform
