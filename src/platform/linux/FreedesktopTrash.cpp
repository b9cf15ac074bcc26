#include "platform/linux/FreedesktopTrash.h"

#include "base/TextCase.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace platform::linuxbackend {

namespace {

// An open folder, closed when it goes.
class Folder {
public:
    Folder() = default;
    explicit Folder(int fd) : fd_(fd) {}
    Folder(Folder&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Folder& operator=(Folder&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() { reset(); }
    int fd() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;

// The names of an absolute path's parts; empty for a path with "." or ".." parts (which could
// name a place other than the one it reads as) or an empty path.
std::vector<std::string> partsOf(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start) {
            std::string part = path.substr(start, end - start);
            if (part == "." || part == "..")
                return {};
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    return parts;
}

// The folder at the absolute path, opened part by part without following a link. The home
// folder (and whatever leads to it) is the user's own and may itself be a link: it is opened
// as a whole, and only the parts below it are walked.
Folder openFolder(const std::string& path, const std::string& home) {
    std::vector<std::string> parts;
    Folder at;
    const std::string homeClean = QDir::cleanPath(QString::fromStdString(home)).toStdString();
    if (homeClean.size() > 1 && homeClean.front() == '/' &&
        (path == homeClean || (path.starts_with(homeClean) && path[homeClean.size()] == '/'))) {
        at = Folder(::open(homeClean.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (path.size() > homeClean.size()) {
            parts = partsOf(path.substr(homeClean.size()));
            if (parts.empty())
                return {};
        }
    } else {
        at = Folder(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        parts = partsOf(path);
        if (parts.empty() && path != "/")
            return {};
    }
    for (const auto& part : parts) {
        if (!at.ok())
            return {};
        at = Folder(::openat(at.fd(), part.c_str(), kFolderFlags));
    }
    return at;
}

// A folder inside an open folder, never through a link; made (private to the user) when
// missing and create is set.
Folder openInside(int parent, const char* name, bool create, mode_t mode = 0700) {
    Folder folder(::openat(parent, name, kFolderFlags));
    if (!folder.ok() && errno == ENOENT && create &&
        (::mkdirat(parent, name, mode) == 0 || errno == EEXIST))
        folder = Folder(::openat(parent, name, kFolderFlags));
    return folder;
}

struct TrashFolders {
    Folder files, info;
};

// files and info of a Trash folder opened inside it, made when missing.
bool openParts(Folder trash, TrashFolders& out) {
    if (!trash.ok())
        return false;
    out.files = openInside(trash.fd(), "files", true);
    out.info = openInside(trash.fd(), "info", true);
    return out.files.ok() && out.info.ok();
}

// The top folder of the volume holding the open folder: climbs ".." while the device stays
// the same.
Folder volumeTop(int folder) {
    struct stat here;
    if (::fstat(folder, &here) != 0)
        return {};
    Folder at(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    for (int depth = 0; depth < 4096 && at.ok(); ++depth) {
        struct stat self, up;
        Folder parent(::openat(at.fd(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!parent.ok() || ::fstat(parent.fd(), &up) != 0 || ::fstat(at.fd(), &self) != 0)
            return {};
        if (up.st_dev != here.st_dev || (up.st_ino == self.st_ino && up.st_dev == self.st_dev))
            return at;
        at = std::move(parent);
    }
    return {};
}

// A volume's Trash for this user: the shared ".Trash/<uid>" when the volume has a ".Trash"
// folder with the sticky bit (not a link), else ".Trash-<uid>", made private when missing.
bool openVolumeTrash(int top, TrashFolders& out) {
    const std::string uid = std::to_string(::getuid());
    Folder shared(::openat(top, ".Trash", kFolderFlags));
    struct stat st;
    if (shared.ok() && ::fstat(shared.fd(), &st) == 0 && (st.st_mode & S_ISVTX)) {
        Folder own = openInside(shared.fd(), uid.c_str(), true);
        if (own.ok() && ::fstat(own.fd(), &st) == 0 && st.st_uid == ::getuid() &&
            openParts(std::move(own), out))
            return true;
    }
    Folder own = openInside(top, (".Trash-" + uid).c_str(), true);
    if (!own.ok() || ::fstat(own.fd(), &st) != 0 || st.st_uid != ::getuid())
        return false;
    return openParts(std::move(own), out);
}

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// The time of the move as the information file writes it: local time, to the second.
std::string deletionDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// The longest name a folder entry may have, and what the information file adds to it.
constexpr std::size_t kNameMax = 255;
constexpr std::size_t kInfoSuffix = std::char_traits<char>::length(".trashinfo");

// The name in the Trash for the n-th try: the name itself, then "stem.n.ext" (the extension
// kept, so that the file manager still knows the kind of file). A name too long to take the
// information file's suffix loses the end of its stem, at a whole character; the information
// file keeps the whole original name.
std::string candidateName(const std::string& name, int attempt) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.size() - dot > 32)
        dot = name.size();
    std::string stem = name.substr(0, dot);
    const std::string extension = name.substr(dot);
    std::string number;
    if (attempt > 0) {
        number = '.';
        number += std::to_string(attempt + 1);
    }
    const std::size_t room = kNameMax - kInfoSuffix - number.size() - extension.size();
    if (stem.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
            --cut;
        stem.resize(cut);
    }
    return stem + number + extension;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to) {
    return static_cast<int>(
        ::syscall(SYS_renameat2, fromFolder, from, toFolder, to, RENAME_NOREPLACE));
}

} // namespace

std::string FreedesktopTrash::encodePath(const std::string& path) {
    static const char* const digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const unsigned char c : path) {
        if (isUnreserved(c) || c == '/') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 0xF]);
        }
    }
    return out;
}

std::optional<std::string> FreedesktopTrash::decodePath(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexDigitValue(text[i + 1]), low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

bool FreedesktopTrash::trashItem(const std::string& path) {
    if (path.empty() || path.front() != '/')
        return false;
    const auto slash = path.find_last_not_of('/');
    if (slash == std::string::npos)
        return false; // the root
    const std::string trimmed = path.substr(0, slash + 1);
    const std::string name = trimmed.substr(trimmed.rfind('/') + 1);
    const std::string parentPath = trimmed.substr(0, trimmed.rfind('/'));
    if (name.empty() || name == "." || name == "..")
        return false;

    // Without a home there is no home Trash, and nothing is made at the root in its place.
    const std::string home = QDir::cleanPath(QDir::homePath()).toStdString();
    if (home.size() < 2 || home.front() != '/')
        return false;
    const Folder parent = openFolder(parentPath.empty() ? "/" : parentPath, home);
    if (!parent.ok())
        return false;
    struct stat item;
    if (::fstatat(parent.fd(), name.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0)
        return false;

    // The home Trash when the item is on its volume, else the Trash of the item's volume.
    // Without a data home the move would land in a folder no file manager looks at.
    TrashFolders trash;
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty())
        return false;
    // The data home is the user's own setting and may be reached through a link (dotfile
    // managers link it); the Trash and its folders below it never are.
    if (!QDir().mkpath(dataHome))
        return false;
    const Folder data(::open(QFile::encodeName(QDir::cleanPath(dataHome)).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat dataInfo;
    if (!data.ok() || ::fstat(data.fd(), &dataInfo) != 0)
        return false;
    // An item of the home's volume goes to the home Trash or nowhere: a broken home Trash is
    // never a reason to use another.
    if (dataInfo.st_dev == item.st_dev) {
        Folder homeTrash = openInside(data.fd(), "Trash", true);
        struct stat st;
        if (!homeTrash.ok() || ::fstat(homeTrash.fd(), &st) != 0 || st.st_dev != item.st_dev ||
            !openParts(std::move(homeTrash), trash))
            return false;
    } else {
        const Folder volume = volumeTop(parent.fd());
        if (!volume.ok() || !openVolumeTrash(volume.fd(), trash))
            return false;
        struct stat st;
        if (::fstat(trash.files.fd(), &st) != 0 || st.st_dev != item.st_dev)
            return false;
    }

    // The information file first, made exclusively, so that no other move takes its name;
    // then the item moved beside it, never over anything. Any failure puts things back.
    // The original place is written whole (a volume's Trash may hold whole paths too), so that
    // it reads back the same wherever the volume is mounted from.
    const std::string encoded = encodePath(trimmed);
    if (decodePath(encoded) != trimmed)
        return false;
    const std::string contents =
        "[Trash Info]\nPath=" + encoded + "\nDeletionDate=" + deletionDate() + "\n";

    constexpr int kMaxAttempts = 10000;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        const std::string inTrash = candidateName(name, attempt);
        const std::string infoName = inTrash + ".trashinfo";
        if (inTrash.empty() || infoName.size() > kNameMax)
            return false;
        const int fd = ::openat(trash.info.fd(), infoName.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false; // a read-only or full Trash: nothing moved
        }
        const bool written = writeAll(fd, contents) && ::fsync(fd) == 0;
        const bool closed = ::close(fd) == 0;
        if (!written || !closed) {
            ::unlinkat(trash.info.fd(), infoName.c_str(), 0);
            return false;
        }
        int moved = renameNoReplace(parent.fd(), name.c_str(), trash.files.fd(), inTrash.c_str());
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the no-replace move: look first, then move.
            struct stat taken;
            if (::fstatat(trash.files.fd(), inTrash.c_str(), &taken, AT_SYMLINK_NOFOLLOW) != 0 &&
                errno == ENOENT)
                moved = ::renameat(parent.fd(), name.c_str(), trash.files.fd(), inTrash.c_str());
            else
                errno = EEXIST;
        }
        if (moved == 0)
            return true;
        const int error = errno;
        ::unlinkat(trash.info.fd(), infoName.c_str(), 0);
        if (error != EEXIST && error != ENOTEMPTY)
            return false;
        // A stale item without information holds the name: try the next.
    }
    return false;
}

} // namespace platform::linuxbackend
