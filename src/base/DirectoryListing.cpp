#include "base/DirectoryListing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

EntryKind kindOfMode(mode_t mode) {
    if (S_ISDIR(mode))
        return EntryKind::Folder;
    if (S_ISLNK(mode))
        return EntryKind::Link;
    if (S_ISREG(mode))
        return EntryKind::File;
    return EntryKind::Other;
}

std::optional<EntryKind> kindOfType(unsigned char type) {
    switch (type) {
    case DT_DIR:
        return EntryKind::Folder;
    case DT_LNK:
        return EntryKind::Link;
    case DT_REG:
        return EntryKind::File;
    case DT_UNKNOWN:
        return std::nullopt;
    default:
        return EntryKind::Other;
    }
}

bool isDotOrDotDot(const char* n) {
    return n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'));
}

} // namespace

void DirectoryListing::Closer::operator()(DIR* dir) const {
    ::closedir(dir);
}

DirectoryListing::DirectoryListing(int ownedDescriptor) {
    if (ownedDescriptor < 0)
        return;
    dir_.reset(::fdopendir(ownedDescriptor));
    if (!dir_)
        ::close(ownedDescriptor);
}

DirectoryListing DirectoryListing::open(const std::string& path, Links links) {
    if (path.empty())
        return {};
    const int flags = kFolderFlags | (links == Links::Follow ? 0 : O_NOFOLLOW);
    return DirectoryListing(::open(path.c_str(), flags));
}

DirectoryListing DirectoryListing::openInside(int folder, const std::string& name) {
    return DirectoryListing(::openat(folder, name.c_str(), kFolderFlags | O_NOFOLLOW));
}

DirectoryListing DirectoryListing::ofDescriptor(int folder) {
    DirectoryListing listing(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    // A duplicate shares the reading position, which an earlier listing may have moved.
    if (listing.dir_)
        ::rewinddir(listing.dir_.get());
    return listing;
}

int DirectoryListing::descriptor() const {
    return dir_ ? ::dirfd(dir_.get()) : -1;
}

std::optional<DirectoryEntry> DirectoryListing::next() {
    if (!dir_)
        return std::nullopt;
    while (const dirent* entry = ::readdir(dir_.get())) {
        if (isDotOrDotDot(entry->d_name))
            continue;
        DirectoryEntry out{entry->d_name};
        if (auto kind = kindOfType(entry->d_type)) {
            out.kind = *kind;
        } else {
            struct stat st {};
            out.kindKnown = ::fstatat(descriptor(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0;
            if (out.kindKnown)
                out.kind = kindOfMode(st.st_mode);
        }
        return out;
    }
    return std::nullopt;
}

std::vector<DirectoryEntry> DirectoryListing::remaining() {
    std::vector<DirectoryEntry> entries;
    while (auto entry = next())
        entries.push_back(std::move(*entry));
    return entries;
}

std::optional<std::vector<DirectoryEntry>> listDirectory(const std::string& path,
                                                         DirectoryListing::Links links) {
    auto listing = DirectoryListing::open(path, links);
    if (!listing.isOpen())
        return std::nullopt;
    return listing.remaining();
}

} // namespace platform
