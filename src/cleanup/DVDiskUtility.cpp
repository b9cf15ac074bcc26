#include "cleanup/DVDiskUtility.h"

#include "platform/FolderGrants.h"
#include "platform/Platform.h"
#include "platform/SharedInstance.h"
#include "platform/TextCase.h"
#include "platform/UserDatabase.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Folders are always opened without following a link in the last component, and every deeper
// folder relative to its parent's descriptor: a walk can never leave the tree it was given.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// Once grants are enforced, nothing is removed outside the folders the user granted.
bool isGranted(const std::string& path) {
    return platform::Platform::current().folderGrants->allows(path);
}

// "a/b//" names "a/b": a trailing "/" would make the system follow a link there.
std::string withoutTrailingSlashes(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

int openFolder(const std::string& path) {
    if (path.empty())
        return -1;
    return ::open(withoutTrailingSlashes(path).c_str(), kFolderFlags);
}

bool isFileSystemRoot(const struct stat& st) {
    struct stat root;
    return ::stat("/", &root) == 0 && root.st_dev == st.st_dev && root.st_ino == st.st_ino;
}

// A folder to clean: never the root of the file system, however the path spells it ("/",
// "//", "/.", "/tmp/..").
int openFolderToClean(const std::string& path) {
    if (!isGranted(path))
        return -1;
    int fd = openFolder(path);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || isFileSystemRoot(st))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int openChildFolder(int parent, const char* name) {
    return ::openat(parent, name, kFolderFlags);
}

// The names in an open folder ("." and ".." left out), in the order the file system gives them.
// Read in full before anything is removed, so removals never disturb the listing.
bool readNames(int folder, std::vector<std::string>& names) {
    int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return false;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return false;
    }
    while (dirent* entry = ::readdir(dir)) {
        const char* n = entry->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        names.emplace_back(n);
    }
    ::closedir(dir);
    return true;
}

bool statEntry(int folder, const std::string& name, struct stat& st) {
    return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::uint64_t sizeAttribute(const struct stat& st) {
    return st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

enum class Walk { Measure, MeasureAndRemove };

// The sum of the sizes of everything below an open folder. When removing, each entry is measured
// before its removal is tried, and links are removed, never entered.
std::uint64_t sizeBelow(int folder, Walk walk = Walk::Measure) {
    std::vector<std::string> names;
    if (!readNames(folder, names))
        return 0;
    const bool removing = walk == Walk::MeasureAndRemove;
    std::uint64_t total = 0;
    for (const auto& name : names) {
        struct stat st;
        if (!statEntry(folder, name, st))
            continue;
        total += sizeAttribute(st);
        if (S_ISDIR(st.st_mode)) {
            {
                Descriptor child(openChildFolder(folder, name.c_str()));
                if (child.valid())
                    total += sizeBelow(child.get(), walk);
            }
            if (removing)
                ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
        } else if (removing) {
            ::unlinkat(folder, name.c_str(), 0);
        }
    }
    return total;
}

struct Outcome {
    std::uint64_t size = 0;
    bool removed = false;
};

// One entry of a folder: its size (a folder's total below it, anything else its own size, a
// link as the link), counted before the removal is tried; then the removal.
Outcome measureThenRemove(int folder, const std::string& name, const struct stat* st) {
    Outcome out;
    if (!st)
        return out;
    if (S_ISDIR(st->st_mode)) {
        {
            Descriptor child(openChildFolder(folder, name.c_str()));
            if (child.valid())
                out.size = sizeBelow(child.get(), Walk::MeasureAndRemove);
        }
        out.removed = ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0;
    } else {
        out.size = sizeAttribute(*st);
        out.removed = ::unlinkat(folder, name.c_str(), 0) == 0;
    }
    return out;
}

// A preorder walk that measures and removes each selected entry. It does not enter a folder it
// has just removed; it enters every folder still there (unselected or not removable).
void walkAndRemove(int folder, const std::function<bool(const std::string&)>& selected,
                   std::uint64_t& total) {
    std::vector<std::string> names;
    if (!readNames(folder, names))
        return;
    for (const auto& name : names) {
        struct stat st;
        bool known = statEntry(folder, name, st);
        bool removed = false;
        if (selected(name)) {
            Outcome outcome = measureThenRemove(folder, name, known ? &st : nullptr);
            total += outcome.size;
            removed = outcome.removed;
        }
        if (!removed && known && S_ISDIR(st.st_mode)) {
            Descriptor child(openChildFolder(folder, name.c_str()));
            if (child.valid())
                walkAndRemove(child.get(), selected, total);
        }
    }
}

// The direct entries whose lower-cased name fits, in listing order; stops at the first one that
// cannot be removed, which is still counted.
std::uint64_t removeMatchingEntries(const std::string& path,
                                    const std::function<bool(const std::string&)>& matches) {
    Descriptor folder(openFolderToClean(path));
    if (!folder.valid())
        return 0;
    std::vector<std::string> names;
    if (!readNames(folder.get(), names))
        return 0;
    std::uint64_t total = 0;
    for (const auto& name : names) {
        if (!matches(platform::lowercased(name)))
            continue;
        struct stat st;
        bool known = statEntry(folder.get(), name, st);
        Outcome outcome = measureThenRemove(folder.get(), name, known ? &st : nullptr);
        total += outcome.size;
        if (!outcome.removed)
            break;
    }
    return total;
}

} // namespace

DVDiskUtility& DVDiskUtility::shared() {
    return platform::SharedInstance<DVDiskUtility>::get();
}

std::string DVDiskUtility::realHomeFolder() const {
    if (!platform::Platform::isInstalled())
        return {};
    const auto& database = platform::Platform::current().userDatabase;
    if (!database)
        return {};
    return database->homeDirectoryOfCurrentUser().value_or(std::string());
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
    Descriptor folder(openFolder(path));
    if (!folder.valid())
        return 0;
    return static_cast<std::int64_t>(sizeBelow(folder.get()));
}

bool DVDiskUtility::isDirectory(const std::string& path) const {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void DVDiskUtility::deleteItem(const std::string& path) const {
    std::string item = withoutTrailingSlashes(path);
    if (item.empty() || item.find_first_not_of('/') == std::string::npos || !isGranted(item))
        return;
    const std::size_t slash = item.rfind('/');
    std::string parent;
    std::string name;
    if (slash == std::string::npos) {
        parent.assign(".");
        name = item;
    } else {
        parent.assign(item, 0, slash == 0 ? 1 : slash);
        name.assign(item, slash + 1, std::string::npos);
    }
    if (name == "." || name == "..")
        return;
    // The parent may be reached through links: it is where the item lives, not what is removed.
    Descriptor folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return;
    struct stat st;
    if (!statEntry(folder.get(), name, st))
        return;
    measureThenRemove(folder.get(), name, &st);
}

std::uint64_t DVDiskUtility::deleteContentsOfFolder(const std::string& folder) const {
    Descriptor root(openFolderToClean(folder));
    if (!root.valid())
        return 0;
    std::uint64_t total = 0;
    walkAndRemove(
        root.get(), [](const std::string&) { return true; }, total);
    return total;
}

std::uint64_t
DVDiskUtility::deleteFilesWithExtensions(const std::string& folder,
                                         const std::vector<std::string>& extensions) const {
    Descriptor root(openFolderToClean(folder));
    if (!root.valid())
        return 0;
    std::uint64_t total = 0;
    walkAndRemove(
        root.get(),
        [&extensions](const std::string& name) {
            std::string extension = platform::pathExtension(name);
            return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
        },
        total);
    return total;
}

std::uint64_t DVDiskUtility::deleteEntriesWithPrefix(const std::string& folder,
                                                     const std::string& name) const {
    std::string prefix = platform::lowercased(name);
    return removeMatchingEntries(
        folder, [&prefix](const std::string& lowered) { return lowered.starts_with(prefix); });
}

std::uint64_t DVDiskUtility::deleteEntriesContaining(const std::string& folder,
                                                     const std::string& name) const {
    std::string part = platform::lowercased(name);
    return removeMatchingEntries(folder, [&part](const std::string& lowered) {
        return lowered.find(part) != std::string::npos;
    });
}
