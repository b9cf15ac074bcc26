#include "platform/linux/PathGrants.h"

#include "base/PathText.h"
#include "base/PlainFile.h"

#include <algorithm>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::linuxbackend {

namespace {

// What identifies one folder: a folder made at the same path later may get the same inode
// number back, but not the same birth time (where the file system records one).
struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t birthNanoseconds = 0; // 0 where the file system keeps none

    bool operator==(const FolderIdentity&) const = default;
};

// The identity of the folder at `path` (relative to `at`), a link there followed; with an
// empty path, of the folder `at` itself.
std::optional<FolderIdentity> identityAt(int at, const char* path, int flags) {
    struct statx st {};
    if (statx(at, path, flags, STATX_TYPE | STATX_INO | STATX_BTIME, &st) != 0 ||
        !S_ISDIR(st.stx_mode))
        return std::nullopt;
    FolderIdentity id;
    id.device = (std::uint64_t(st.stx_dev_major) << 32) | st.stx_dev_minor;
    id.inode = st.stx_ino;
    if (st.stx_mask & STATX_BTIME)
        id.birthNanoseconds =
            std::uint64_t(st.stx_btime.tv_sec) * 1000000000u + st.stx_btime.tv_nsec;
    return id;
}

std::optional<FolderIdentity> folderIdentity(const std::string& path) {
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    return identityAt(AT_FDCWD, path.c_str(), 0);
}

struct TokenFields {
    std::string path;
    FolderIdentity identity;
};

std::optional<TokenFields> decodeToken(const Bytes& token) {
    auto value = plist::decode(token);
    if (!value)
        return std::nullopt;
    const PlistValue* path = value->find("path");
    const PlistValue* device = value->find("device");
    const PlistValue* inode = value->find("inode");
    const PlistValue* birth = value->find("birth");
    if (!path || !path->asString() || !device || !device->asUInt() || !inode || !inode->asUInt() ||
        !birth || !birth->asUInt())
        return std::nullopt;
    return TokenFields{*path->asString(),
                       FolderIdentity{*device->asUInt(), *inode->asUInt(), *birth->asUInt()}};
}

// The path of the folder a descriptor holds, as the kernel names it now.
std::string heldPath(int fd) {
    char buffer[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buffer) || buffer[0] != '/')
        return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

} // namespace

std::optional<Bytes> PathGrants::createToken(const std::string& folder) {
    // The identity of the folder the path leads to now.
    const std::string path = standardizedPath(folder);
    auto id = folderIdentity(path);
    if (!id)
        return std::nullopt;
    PlistDictionary token{{"path", PlistValue(path)},
                          {"device", PlistValue(id->device)},
                          {"inode", PlistValue(id->inode)},
                          {"birth", PlistValue(id->birthNanoseconds)}};
    return plist::encodeBinary(PlistValue(std::move(token)));
}

std::optional<ResolvedGrant> PathGrants::resolveToken(const Bytes& token) const {
    auto fields = decodeToken(token);
    if (!fields)
        return std::nullopt;
    auto id = folderIdentity(fields->path);
    if (!id)
        return std::nullopt;
    return ResolvedGrant{fields->path, !(*id == fields->identity)};
}

void PathGrants::startAccessing(const std::string& folder) {
    start(folder, nullptr);
}

bool PathGrants::startAccessing(const std::string& folder, const Bytes& token) {
    return start(folder, &token);
}

bool PathGrants::start(const std::string& folder, const Bytes* token) {
    const std::string path = standardizedPath(folder);
    if (path.empty() || path.front() != '/')
        return false;
    std::optional<TokenFields> fields;
    if (token) {
        fields = decodeToken(*token);
        if (!fields || standardizedPath(fields->path) != path)
            return false;
    }
    // The one time the folder is found by its path: its own link (a home folder that is a link)
    // and the links above it are followed here, and never again.
    auto held =
        std::make_shared<OpenFolder>(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!held->isOpen())
        return false;
    if (fields) {
        auto id = identityAt(held->descriptor(), "", AT_EMPTY_PATH);
        if (!id || !(*id == fields->identity))
            return false;
    }
    std::vector<std::string> names{path};
    const std::string resolved = heldPath(held->descriptor());
    if (!resolved.empty() && resolved != path)
        names.push_back(resolved);
    std::lock_guard lock(mutex_);
    for (const auto& name : names) {
        auto same = std::find_if(roots_.begin(), roots_.end(),
                                 [&](const auto& root) { return root.first == name; });
        if (same != roots_.end())
            same->second = held; // a new pick of that folder replaces the one held before
        else
            roots_.emplace_back(name, held);
    }
    return true;
}

void PathGrants::setEnforced(bool enforced) {
    std::lock_guard lock(mutex_);
    enforced_ = enforced;
}

bool PathGrants::isEnforced() const {
    std::lock_guard lock(mutex_);
    return enforced_;
}

bool PathGrants::allows(const std::string& path) const {
    std::lock_guard lock(mutex_);
    if (!enforced_)
        return true;
    const std::string wanted = standardizedPath(path);
    return std::any_of(roots_.begin(), roots_.end(),
                       [&](const auto& root) { return isPathInside(wanted, root.first); });
}

std::vector<std::string> PathGrants::grantedRoots() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& root : roots_)
        names.push_back(root.first);
    return names;
}

std::optional<GrantedAnchor> PathGrants::anchorFor(const std::string& path) const {
    const std::string wanted = standardizedPath(path);
    if (wanted.empty() || wanted.front() != '/')
        return std::nullopt;
    std::lock_guard lock(mutex_);
    const std::pair<std::string, std::shared_ptr<OpenFolder>>* best = nullptr;
    for (const auto& root : roots_)
        if (isPathInside(wanted, root.first) && (!best || root.first.size() > best->first.size()))
            best = &root;
    if (!best)
        return std::nullopt;
    OpenFolder folder(::fcntl(best->second->descriptor(), F_DUPFD_CLOEXEC, 0));
    if (!folder.isOpen())
        return std::nullopt;
    std::string relative = wanted.substr(std::min(wanted.size(), best->first.size()));
    while (!relative.empty() && relative.front() == '/')
        relative.erase(0, 1);
    return GrantedAnchor{std::move(folder), std::move(relative)};
}

std::vector<std::string> parseMountInfo(const std::string& text) {
    std::vector<std::string> points;
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        // Fields: id, parent, major:minor, root, mount point, ...
        std::size_t field = lineStart;
        for (int skip = 0; skip < 4 && field < lineEnd; ++skip) {
            field = text.find(' ', field);
            if (field == std::string::npos || field >= lineEnd)
                break;
            ++field;
        }
        if (field != std::string::npos && field < lineEnd) {
            std::size_t end = text.find(' ', field);
            if (end == std::string::npos || end > lineEnd)
                end = lineEnd;
            std::string point;
            for (std::size_t i = field; i < end; ++i) {
                const char c = text[i];
                if (c == '\\' && i + 3 < end && isOctal(text[i + 1]) && isOctal(text[i + 2]) &&
                    isOctal(text[i + 3])) {
                    point += char((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                  (text[i + 3] - '0'));
                    i += 3;
                } else {
                    point += c;
                }
            }
            if (!point.empty() && point.front() == '/')
                points.push_back(std::move(point));
        }
        lineStart = lineEnd + 1;
    }
    return points;
}

std::vector<std::string> MountInfoVolumes::mountPoints() const {
    auto text = readPlainFile(path_, 4 * 1024 * 1024);
    return text ? parseMountInfo(*text) : std::vector<std::string>{};
}

} // namespace platform::linuxbackend

namespace platform::linuxbackend {

std::vector<std::string> userVolumeRoots() {
    std::vector<std::string> roots;
    passwd record{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &record, buffer, sizeof buffer, &found) == 0 && found &&
        found->pw_name && *found->pw_name) {
        const std::string user = found->pw_name;
        roots.push_back("/media/" + user);
        roots.push_back("/run/media/" + user);
    }
    roots.push_back("/mnt");
    return roots;
}

} // namespace platform::linuxbackend
