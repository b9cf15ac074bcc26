#pragma once

#include <dirent.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// What a folder entry is, never looking through a link: a link is a link, whatever it names.
enum class EntryKind { File, Folder, Link, Other };

struct DirectoryEntry {
    std::string name;
    EntryKind kind = EntryKind::Other;
    // False when the file system did not say and the entry vanished before it could be asked.
    bool kindKnown = true;

    bool isFolder() const { return kind == EntryKind::Folder; }
    bool isLink() const { return kind == EntryKind::Link; }
    bool isHidden() const { return !name.empty() && name.front() == '.'; }
};

// One open folder, read entry by entry in the order the file system gives them ("." and ".."
// left out), closed when it goes. Opening never follows a link unless asked, so a walk built on
// it cannot be led out of the folder it was asked to list.
class DirectoryListing {
public:
    enum class Links { Follow, DoNotFollow };

    // An unopened listing: isOpen() is false and next() gives nothing.
    DirectoryListing() = default;
    static DirectoryListing open(const std::string& path, Links links = Links::DoNotFollow);
    // A folder inside an open folder descriptor (openat), never through a link.
    static DirectoryListing openInside(int folder, const std::string& name);
    // The whole folder open as `folder`, from its first entry; the listing reads a duplicate,
    // so `folder` stays the caller's (the two share the reading position).
    static DirectoryListing ofDescriptor(int folder);

    bool isOpen() const { return dir_ != nullptr; }
    // The listed folder's descriptor, for fstatat, openat or unlinkat beside the listing; -1
    // when not open. It closes with the listing.
    int descriptor() const;

    // The next entry, absent at the end (or when not open).
    std::optional<DirectoryEntry> next();
    // Every entry not read yet.
    std::vector<DirectoryEntry> remaining();

private:
    struct Closer {
        void operator()(DIR* dir) const;
    };
    explicit DirectoryListing(int ownedDescriptor);
    std::unique_ptr<DIR, Closer> dir_;
};

// Every entry of the folder at path (links not followed); absent when it cannot be opened.
std::optional<std::vector<DirectoryEntry>>
listDirectory(const std::string& path,
              DirectoryListing::Links links = DirectoryListing::Links::DoNotFollow);

} // namespace platform
