#pragma once

#include "base/DirectoryListing.h"
#include "base/Url.h"
#include "formats/PropertyList.h"
#include "support/TempDir.h"

#include <cstdint>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

// Helpers for the tests that work on real files: sizes, presence, bundles, listing order, and
// marks that make the file system refuse a change.

// The size of the item itself (a link as the link), 0 when it is not there.
inline std::uint64_t ownSize(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Whether anything, a dangling link included, is at the path.
inline bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Writes <bundle>/Contents/Info.plist (XML or binary) and returns the bundle path.
inline std::string writeBundle(const testing_support::TempDir& dir, const std::string& relative,
                               const platform::PlistDictionary& info, bool binary = false) {
    std::string bundle = dir.makeDir(relative);
    platform::PlistValue value(info);
    if (binary) {
        auto bytes = platform::plist::encodeBinary(value);
        dir.writeFile(relative + "/Contents/Info.plist", std::string(bytes->begin(), bytes->end()));
    } else {
        dir.writeFile(relative + "/Contents/Info.plist", *platform::plist::encodeXml(value));
    }
    return bundle;
}

// The names in a folder in the order the file system lists them.
inline std::vector<std::string> listingOrder(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry :
         platform::listDirectory(folder).value_or(std::vector<platform::DirectoryEntry>{}))
        names.push_back(entry.name);
    return names;
}

// The paths of the URLs, relative to base when they lie below it.
inline std::vector<std::string> relativePaths(const std::vector<platform::Url>& urls,
                                              const std::string& base) {
    std::vector<std::string> out;
    for (const auto& url : urls)
        out.push_back(url.path().compare(0, base.size() + 1, base + "/") == 0
                          ? url.path().substr(base.size() + 1)
                          : url.path());
    return out;
}

// Marks a file or folder immutable while it lives: it cannot be removed, renamed or changed,
// nor can anything inside a marked folder, even by root. Not every file system supports it.
class ImmutableMark {
public:
    explicit ImmutableMark(std::string path) : path_(std::move(path)) { ok_ = set(true); }
    ~ImmutableMark() {
        if (ok_)
            set(false);
    }
    ImmutableMark(const ImmutableMark&) = delete;
    ImmutableMark& operator=(const ImmutableMark&) = delete;
    bool ok() const { return ok_; }

private:
    bool set(bool on) {
        int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }
    std::string path_;
    bool ok_ = false;
};

// Lets this thread feel folder permissions even when running as root, by dropping the
// capabilities that override them from its effective set while it lives.
class PermissionsApply {
public:
    PermissionsApply() {
        header_.version = 0x20080522; // _LINUX_CAPABILITY_VERSION_3
        header_.pid = 0;
        ok_ = ::syscall(SYS_capget, &header_, saved_) == 0;
        if (!ok_)
            return;
        Data reduced[2] = {saved_[0], saved_[1]};
        constexpr unsigned kOverride = 1u << 1;   // CAP_DAC_OVERRIDE
        constexpr unsigned kReadSearch = 1u << 2; // CAP_DAC_READ_SEARCH
        reduced[0].effective &= ~(kOverride | kReadSearch);
        ok_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~PermissionsApply() {
        if (ok_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    PermissionsApply(const PermissionsApply&) = delete;
    PermissionsApply& operator=(const PermissionsApply&) = delete;
    bool ok() const { return ok_; }

private:
    struct Header {
        std::uint32_t version;
        int pid;
    };
    struct Data {
        std::uint32_t effective;
        std::uint32_t permitted;
        std::uint32_t inheritable;
    };
    Header header_{};
    Data saved_[2]{};
    bool ok_ = false;
};
