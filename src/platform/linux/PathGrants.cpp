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
};

std::optional<FolderIdentity> folderIdentity(const std::string& path) {
    struct statx st {};
    if (path.empty() || path.front() != '/' ||
        statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_BTIME,
              &st) != 0 ||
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

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

} // namespace

std::optional<Bytes> PathGrants::createToken(const std::string& folder) {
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
    auto id = folderIdentity(*path->asString());
    if (!id)
        return std::nullopt;
    const bool same = id->device == *device->asUInt() && id->inode == *inode->asUInt() &&
                      id->birthNanoseconds == *birth->asUInt();
    return ResolvedGrant{*path->asString(), !same};
}

void PathGrants::startAccessing(const std::string& folder) {
    const std::string path = standardizedPath(folder);
    if (path.empty() || path.front() != '/')
        return;
    // A folder reached through a link is granted under both of its names.
    const std::string resolved = resolvingSymlinksInPath(path);
    std::lock_guard lock(mutex_);
    for (const auto& root : {path, resolved})
        if (std::find(roots_.begin(), roots_.end(), root) == roots_.end())
            roots_.push_back(root);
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
                       [&](const std::string& root) { return isPathInside(wanted, root); });
}

std::vector<std::string> PathGrants::grantedRoots() const {
    std::lock_guard lock(mutex_);
    return roots_;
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
