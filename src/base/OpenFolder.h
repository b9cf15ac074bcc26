#pragma once

#include <string>

namespace platform {

// A folder held open by its descriptor: the anchor below which an operation resolves its paths.
// Every step below it is taken without following a link and without leaving it, so a folder
// swapped for a link while an operation runs makes the operation fail, never escape. A granted
// folder held open this way anchors every removal inside it.
class OpenFolder {
public:
    OpenFolder() = default;
    explicit OpenFolder(int descriptor) : fd_(descriptor) {}
    ~OpenFolder();
    OpenFolder(OpenFolder&& other) noexcept : fd_(other.release()) {}
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // The folder at a path ("." for the working folder). Links in the path leading to it are
    // followed; the folder itself must not be a link.
    static OpenFolder atPath(const std::string& path);
    // The folder at `relative` below this one ("a/b"; empty text opens this folder again).
    // Not open when a step is a link, "..", not a folder, or missing.
    OpenFolder beneath(const std::string& relative) const;

    // Tests take the step-by-step walk that kernels without openat2 get.
    static void setStepByStepForTesting(bool on);

    bool isOpen() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

} // namespace platform
