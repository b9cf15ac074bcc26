#include "cleanup/DVDiskUtility.h"

#include "base/DirectoryListing.h"
#include "base/OpenFolder.h"
#include "base/PathText.h"
#include "base/SharedInstance.h"
#include "base/TextCase.h"
#include "platform/FolderGrants.h"
#include "platform/Platform.h"
#include "platform/UserDatabase.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace {

using platform::OpenFolder;

// Folders below an anchor are opened one step at a time relative to their parent, never
// following a link: a walk can never leave the tree it was given.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Folder descriptors a walk keeps open at most; deeper folders are closed and found again from
// below through "..", their identity checked.
constexpr std::size_t kOpenFolderWindow = 32;

thread_local platform::ProgressCounters* progress = nullptr;

// Removes one entry of a folder, counting it for the progress window.
bool removeEntry(int folder, const std::string& name, bool isFolder, std::uint64_t size) {
    if (::unlinkat(folder, name.c_str(), isFolder ? AT_REMOVEDIR : 0) != 0)
        return false;
    if (progress) {
        progress->items.fetch_add(1, std::memory_order_relaxed);
        progress->bytes.fetch_add(size, std::memory_order_relaxed);
    }
    return true;
}

// Once grants are enforced, nothing is removed outside the folders the user granted.
bool isGranted(const std::string& path) {
    return platform::Platform::current().folderGrants->allows(path);
}

// "a/b//" names "a/b": a trailing "/" would make the system follow a link there.
using platform::withoutTrailingSlashes;

bool isFileSystemRoot(const struct stat& st) {
    struct stat root;
    return ::stat("/", &root) == 0 && root.st_dev == st.st_dev && root.st_ino == st.st_ino;
}

bool isDotOrDotDot(const char* n) {
    return n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'));
}

// The names in an open folder ("." and ".." left out), read in full before anything is removed
// so that removals never disturb the listing. Reads the descriptor itself, where a listing would
// take a second one: a walk near the open-file limit has none to spare.
bool readNames(int folder, std::vector<std::string>& names) {
    alignas(8) char buffer[32768];
    if (::lseek(folder, 0, SEEK_SET) != 0)
        return false;
    for (;;) {
        long n = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        for (long at = 0; at < n;) {
            struct Entry {
                std::uint64_t ino;
                std::int64_t off;
                unsigned short reclen;
                unsigned char type;
                char name[1];
            };
            const auto* e = reinterpret_cast<const Entry*>(buffer + at);
            if (!isDotOrDotDot(e->name))
                names.emplace_back(e->name);
            at += e->reclen;
        }
    }
}

bool statEntry(int folder, const std::string& name, struct stat& st) {
    return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::uint64_t sizeAttribute(const struct stat& st) {
    return st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder entry `name` of an open folder, opened without following a link, and only when it
// is still the folder that was measured (`seen`).
int openSameFolder(int parent, const std::string& name, const struct stat& seen) {
    int fd = ::openat(parent, name.c_str(), kFolderFlags);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !sameFile(st, seen))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

using Selector = std::function<bool(const std::string&)>;

// One walk below an open folder, without recursion, visiting each entry once.
//
// Without a selector every entry is taken ("purged"): its size is counted and, when removing,
// it is removed (a folder after what is inside it). With a selector the walk looks at every
// entry, descends into the folders it does not take, and purges the ones it takes; a taken
// folder counts what lies below it, not its own size. Whatever cannot be removed is still
// counted, once, and the walk goes on.
//
// At most kOpenFolderWindow folders stay open: deeper ones are closed and, when the walk climbs
// back, reopened through ".." from their child, checked to be the very folder that was left.
// Should one have moved, the walk stops there rather than act on another folder.
class Walk {
public:
    Walk(int root, bool removing, const Selector* selector)
        : removing_(removing), selector_(selector) {
        Frame frame;
        frame.fd = root;
        frame.purge = selector == nullptr;
        if (::fstat(root, &frame.identity) != 0 || !readNames(root, frame.names))
            return;
        frames_.push_back(std::move(frame));
    }
    ~Walk() {
        for (std::size_t i = 1; i < frames_.size(); ++i)
            if (frames_[i].fd >= 0)
                ::close(frames_[i].fd);
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    std::uint64_t run() {
        while (!frames_.empty() && !lost_) {
            Frame& top = frames_.back();
            if (top.next == top.names.size()) {
                leave();
                continue;
            }
            const std::string& name = top.names[top.next++];
            struct stat st;
            if (!statEntry(top.fd, name, st))
                continue;
            const bool take = top.purge || (*selector_)(name);
            const bool folder = S_ISDIR(st.st_mode);
            if (take && (!folder || top.purge))
                total_ += sizeAttribute(st);
            if (!folder) {
                if (take && removing_)
                    removeEntry(top.fd, name, false, sizeAttribute(st));
                continue;
            }
            enter(name, st, take, take && removing_);
        }
        return total_;
    }

private:
    struct Frame {
        int fd = -1; // -1 while closed to spare descriptors
        struct stat identity {};
        std::string name; // in the parent
        std::vector<std::string> names;
        std::size_t next = 0;
        bool purge = false;
        bool removeWhenDone = false;
    };

    void enter(const std::string& name, const struct stat& seen, bool purge, bool removeWhenDone) {
        int fd = -1;
        for (;;) {
            fd = openSameFolder(frames_.back().fd, name, seen);
            if (fd >= 0 || (errno != EMFILE && errno != ENFILE) || !closeLowestOpen())
                break;
        }
        if (fd < 0) {
            // What is inside cannot be reached; an empty folder may still go.
            if (removeWhenDone)
                removeEntry(frames_.back().fd, name, true, sizeAttribute(seen));
            return;
        }
        Frame frame;
        frame.fd = fd;
        frame.identity = seen;
        frame.name = name;
        frame.purge = purge;
        frame.removeWhenDone = removeWhenDone;
        if (!readNames(fd, frame.names)) {
            ::close(fd);
            return;
        }
        frames_.push_back(std::move(frame));
        if (frames_.size() - lowestOpen_ > kOpenFolderWindow)
            closeLowestOpen();
    }

    // Closes the open folder furthest from the top (never the root, nor the top two).
    bool closeLowestOpen() {
        if (lowestOpen_ + 2 >= frames_.size())
            return false;
        ::close(frames_[lowestOpen_].fd);
        frames_[lowestOpen_].fd = -1;
        ++lowestOpen_;
        return true;
    }

    void leave() {
        Frame done = std::move(frames_.back());
        frames_.pop_back();
        if (frames_.empty())
            return; // the root: its descriptor belongs to the caller
        Frame& parent = frames_.back();
        if (parent.fd < 0) {
            int fd = ::openat(done.fd, "..", kFolderFlags);
            struct stat st;
            if (fd < 0 || ::fstat(fd, &st) != 0 || !sameFile(st, parent.identity)) {
                if (fd >= 0)
                    ::close(fd);
                lost_ = true;
            } else {
                parent.fd = fd;
                lowestOpen_ = frames_.size() - 1;
            }
        }
        ::close(done.fd);
        if (!lost_ && done.removeWhenDone)
            removeEntry(parent.fd, done.name, true, sizeAttribute(done.identity));
    }

    std::vector<Frame> frames_;
    std::size_t lowestOpen_ = 1; // frames below this one (but the root) are closed
    bool removing_;
    const Selector* selector_;
    bool lost_ = false;
    std::uint64_t total_ = 0;
};

struct Outcome {
    std::uint64_t size = 0;
    bool removed = false;
};

// One entry of an open folder: its size (a folder's total below it, anything else its own size,
// a link as the link), counted before the removal is tried; then the removal.
Outcome measureThenRemove(int folder, const std::string& name, const struct stat& st) {
    Outcome out;
    if (S_ISDIR(st.st_mode)) {
        int child = openSameFolder(folder, name, st);
        if (child >= 0) {
            out.size = Walk(child, true, nullptr).run();
            ::close(child);
        }
        out.removed = removeEntry(folder, name, true, sizeAttribute(st));
    } else {
        out.size = sizeAttribute(st);
        out.removed = removeEntry(folder, name, false, out.size);
    }
    return out;
}

// Where a path is resolved from. Once grants are enforced: the folder held open for the deepest
// granted root that holds the path, taken from the moment access started, never found again by
// its path. Otherwise the home folder that holds the path (its own link followed, as the home's
// name), else the root. Below the anchor no step may be a link. With `strictlyBelow`, the
// anchor is never the path itself.
struct Anchored {
    OpenFolder anchor;
    std::string relative;
};

Anchored anchorFor(const std::string& path, const std::string& home, bool strictlyBelow) {
    if (path.empty() || path.front() != '/') // a relative path starts in the working folder
        return Anchored{OpenFolder::atPath("."), path};
    const auto& grants = platform::Platform::current().folderGrants;
    if (grants->isEnforced()) {
        auto granted = grants->anchorFor(path);
        if (!granted || (strictlyBelow && granted->relative.empty()))
            return Anchored{};
        return Anchored{std::move(granted->folder), std::move(granted->relative)};
    }
    const std::string root = withoutTrailingSlashes(home);
    if (!root.empty() && root.front() == '/' && root != "/" && path.starts_with(root)) {
        const bool same = path.size() == root.size();
        if (!(same && strictlyBelow) && (same || path[root.size()] == '/')) {
            OpenFolder anchor(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (anchor.isOpen())
                return Anchored{std::move(anchor),
                                path.substr(std::min(path.size(), root.size() + 1))};
        }
    }
    return Anchored{OpenFolder::atPath("/"), path.substr(1)};
}

// A folder to clean below an anchor: never the root of the file system, however the path
// spells it ("/", "//", "/.", "/tmp/..").
OpenFolder folderToClean(const OpenFolder& anchor, const std::string& relative) {
    OpenFolder folder = anchor.beneath(relative);
    struct stat st;
    if (folder.isOpen() && (::fstat(folder.descriptor(), &st) != 0 || isFileSystemRoot(st)))
        return OpenFolder();
    return folder;
}

// The direct entries whose lower-cased name fits, in listing order; stops at the first one that
// cannot be removed, which is still counted.
std::uint64_t removeMatchingEntries(const OpenFolder& anchor, const std::string& relative,
                                    const Selector& matches) {
    OpenFolder folder = folderToClean(anchor, relative);
    std::vector<std::string> names;
    if (!folder.isOpen() || !readNames(folder.descriptor(), names))
        return 0;
    std::uint64_t total = 0;
    for (const auto& name : names) {
        if (!matches(platform::lowercased(name)))
            continue;
        struct stat st;
        if (!statEntry(folder.descriptor(), name, st))
            break; // gone or unreadable: it cannot be removed
        Outcome outcome = measureThenRemove(folder.descriptor(), name, st);
        total += outcome.size;
        if (!outcome.removed)
            break;
    }
    return total;
}

Selector extensionSelector(const std::vector<std::string>& extensions) {
    return [&extensions](const std::string& name) {
        std::string extension = platform::pathExtension(name);
        return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
    };
}

Selector prefixSelector(const std::string& name) {
    return [prefix = platform::lowercased(name)](const std::string& lowered) {
        return lowered.starts_with(prefix);
    };
}

Selector containsSelector(const std::string& name) {
    return [part = platform::lowercased(name)](const std::string& lowered) {
        return lowered.find(part) != std::string::npos;
    };
}

} // namespace

DVDiskUtility& DVDiskUtility::shared() {
    return platform::SharedInstance<DVDiskUtility>::get();
}

std::string DVDiskUtility::realHomeFolder() const {
    return platform::Platform::current().userDatabase->homeDirectoryOfCurrentUser().value_or(
        std::string());
}

std::string DVDiskUtility::homeRelativePath(const std::string& relative) const {
    std::string home = realHomeFolder();
    // An unknown, relative or root home would put the path at the root or the working folder.
    struct stat st;
    if (home.empty() || home.front() != '/' ||
        (::stat(home.c_str(), &st) == 0 && isFileSystemRoot(st)))
        return {};
    return home + relative;
}

std::uint64_t DVDiskUtility::sizeOfItem(const std::string& path) const {
    struct stat st;
    if (path.empty() || ::lstat(withoutTrailingSlashes(path).c_str(), &st) != 0)
        return 0;
    return sizeAttribute(st);
}

std::int64_t DVDiskUtility::directorySize(const std::string& path) const {
    // Measuring changes nothing: the folder is found as the system names it.
    OpenFolder folder = OpenFolder::atPath(path);
    if (!folder.isOpen())
        return 0;
    return static_cast<std::int64_t>(Walk(folder.descriptor(), false, nullptr).run());
}

std::int64_t DVDiskUtility::directorySize(const platform::OpenFolder& anchor,
                                          const std::string& relative) const {
    OpenFolder folder = anchor.beneath(relative);
    if (!folder.isOpen())
        return 0;
    return static_cast<std::int64_t>(Walk(folder.descriptor(), false, nullptr).run());
}

bool DVDiskUtility::isDirectory(const std::string& path) const {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

DVDiskUtility::ProgressScope::ProgressScope(platform::ProgressCounters& counters)
    : previous_(progress) {
    progress = &counters;
}

DVDiskUtility::ProgressScope::~ProgressScope() {
    progress = previous_;
}

bool DVDiskUtility::isPlainDirectory(const std::string& path) const {
    struct stat st;
    return !path.empty() && ::lstat(withoutTrailingSlashes(path).c_str(), &st) == 0 &&
           S_ISDIR(st.st_mode);
}

std::optional<std::vector<std::string>>
DVDiskUtility::contentsOfDirectory(const std::string& path) const {
    auto entries =
        path.empty() ? std::nullopt : platform::listDirectory(withoutTrailingSlashes(path));
    if (!entries)
        return std::nullopt;
    std::vector<std::string> names;
    names.reserve(entries->size());
    for (auto& entry : *entries)
        names.push_back(std::move(entry.name));
    return names;
}

std::optional<std::vector<std::string>>
DVDiskUtility::contentsOfDirectory(const platform::OpenFolder& folder) const {
    std::vector<std::string> names;
    if (!folder.isOpen() || !readNames(folder.descriptor(), names))
        return std::nullopt;
    return names;
}

platform::OpenFolder DVDiskUtility::openFolder(const std::string& path) const {
    const std::string folder = withoutTrailingSlashes(path);
    if (folder.empty() || folder.front() != '/' || !isGranted(folder))
        return OpenFolder();
    Anchored at = anchorFor(folder, realHomeFolder(), false);
    return folderToClean(at.anchor, at.relative);
}

void DVDiskUtility::deleteItem(const std::string& path) const {
    std::string item = withoutTrailingSlashes(path);
    if (item.empty() || item.find_first_not_of('/') == std::string::npos || !isGranted(item))
        return;
    Anchored at = anchorFor(item, realHomeFolder(), true);
    deleteItem(at.anchor, at.relative);
}

void DVDiskUtility::deleteItem(const platform::OpenFolder& anchor,
                               const std::string& relative) const {
    std::string item = withoutTrailingSlashes(relative);
    const std::size_t slash = item.rfind('/');
    const std::string parent = slash == std::string::npos ? std::string() : item.substr(0, slash);
    const std::string name = slash == std::string::npos ? item : item.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return;
    OpenFolder folder = anchor.beneath(parent);
    struct stat st;
    if (!folder.isOpen() || !statEntry(folder.descriptor(), name, st))
        return;
    measureThenRemove(folder.descriptor(), name, st);
}

std::uint64_t DVDiskUtility::deleteContentsOfFolder(const std::string& folder) const {
    if (folder.empty() || !isGranted(folder))
        return 0;
    Anchored at = anchorFor(withoutTrailingSlashes(folder), realHomeFolder(), false);
    return deleteContentsOfFolder(at.anchor, at.relative);
}

std::uint64_t DVDiskUtility::deleteContentsOfFolder(const platform::OpenFolder& anchor,
                                                    const std::string& relative) const {
    OpenFolder root = folderToClean(anchor, relative);
    if (!root.isOpen())
        return 0;
    const Selector everything = [](const std::string&) {
        return true;
    };
    return Walk(root.descriptor(), true, &everything).run();
}

std::uint64_t
DVDiskUtility::deleteFilesWithExtensions(const std::string& folder,
                                         const std::vector<std::string>& extensions) const {
    if (folder.empty() || !isGranted(folder))
        return 0;
    Anchored at = anchorFor(withoutTrailingSlashes(folder), realHomeFolder(), false);
    return deleteFilesWithExtensions(at.anchor, at.relative, extensions);
}

std::uint64_t
DVDiskUtility::deleteFilesWithExtensions(const platform::OpenFolder& anchor,
                                         const std::string& relative,
                                         const std::vector<std::string>& extensions) const {
    OpenFolder root = folderToClean(anchor, relative);
    if (!root.isOpen())
        return 0;
    const Selector selected = extensionSelector(extensions);
    return Walk(root.descriptor(), true, &selected).run();
}

std::uint64_t DVDiskUtility::deleteEntriesWithPrefix(const std::string& folder,
                                                     const std::string& name) const {
    if (folder.empty() || !isGranted(folder))
        return 0;
    Anchored at = anchorFor(withoutTrailingSlashes(folder), realHomeFolder(), false);
    return removeMatchingEntries(at.anchor, at.relative, prefixSelector(name));
}

std::uint64_t DVDiskUtility::deleteEntriesWithPrefix(const platform::OpenFolder& anchor,
                                                     const std::string& relative,
                                                     const std::string& name) const {
    return removeMatchingEntries(anchor, relative, prefixSelector(name));
}

std::uint64_t DVDiskUtility::deleteEntriesContaining(const std::string& folder,
                                                     const std::string& name) const {
    if (folder.empty() || !isGranted(folder))
        return 0;
    Anchored at = anchorFor(withoutTrailingSlashes(folder), realHomeFolder(), false);
    return removeMatchingEntries(at.anchor, at.relative, containsSelector(name));
}

std::uint64_t DVDiskUtility::deleteEntriesContaining(const platform::OpenFolder& anchor,
                                                     const std::string& relative,
                                                     const std::string& name) const {
    return removeMatchingEntries(anchor, relative, containsSelector(name));
}
