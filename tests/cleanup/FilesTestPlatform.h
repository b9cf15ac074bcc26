#pragma once

#include "platform/Platform.h"
#include "platform/PropertyList.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "platform/linux/PathGrants.h"
#include "platform/testing/FixedUserDatabase.h"
#include "platform/testing/ScriptedWorkspace.h"
#include "support/TempDir.h"

#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/fs.h>
#include <memory>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

// A platform for the file-system tests: a home folder, an applications folder and a system
// root inside one temporary folder, a scripted workspace and a preferences file of their own.
struct FilesTestPlatform {
    testing_support::TempDir dir;
    std::string home;
    std::string applications;
    std::string systemRoot;
    std::shared_ptr<platform::testing::ScriptedWorkspace> workspace =
        std::make_shared<platform::testing::ScriptedWorkspace>();
    std::shared_ptr<platform::testing::FixedUserDatabase> users =
        std::make_shared<platform::testing::FixedUserDatabase>();
    std::shared_ptr<platform::Platform> platform = std::make_shared<platform::Platform>();

    FilesTestPlatform() {
        platform::resetSharedInstancesForTesting();
        home = dir.makeDir("home");
        applications = dir.makeDir("Applications");
        systemRoot = dir.makeDir("system");
        users->home = home;
        platform->workspace = workspace;
        platform->userDatabase = users;
        platform->defaults = std::make_shared<platform::UserDefaults>(dir / "prefs.plist");
        platform->locations.applicationsFolder = applications;
        platform->locations.systemRoot = systemRoot;
        platform->folderGrants = std::make_shared<platform::linuxbackend::PathGrants>();
        platform::Platform::install(platform);
    }
    ~FilesTestPlatform() { platform::resetSharedInstancesForTesting(); }
};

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
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.emplace_back(e->d_name);
        ::closedir(d);
    }
    return names;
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
