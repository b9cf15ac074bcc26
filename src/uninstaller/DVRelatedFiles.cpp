#include "uninstaller/DVRelatedFiles.h"

#include "cleanup/DVDiskUtility.h"
#include "platform/Platform.h"
#include "platform/TextCase.h"
#include "uninstaller/BundleInfo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Entry {
    std::string name;
    bool isFolder = false; // a real folder, not a link to one
    bool isLink = false;
};

std::string joinPath(const std::string& folder, const std::string& name) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path != "/")
        path.push_back('/');
    return path + name;
}

// The direct entries of a folder in the order the file system gives them, hidden ones
// included. The fixed folders of the search may be reached through links; the folders found
// inside them are never listed through a link, so nothing beyond a link is ever offered.
bool listFolder(const std::string& path, bool throughLink, std::vector<Entry>& out) {
    if (path.empty())
        return false;
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (throughLink ? 0 : O_NOFOLLOW);
    int fd = ::open(path.c_str(), flags);
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    while (dirent* d = ::readdir(dir)) {
        const char* n = d->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        Entry entry{n, d->d_type == DT_DIR, d->d_type == DT_LNK};
        if (d->d_type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                entry.isFolder = S_ISDIR(st.st_mode);
                entry.isLink = S_ISLNK(st.st_mode);
            }
        }
        out.push_back(std::move(entry));
    }
    ::closedir(dir);
    return true;
}

platform::Url urlFor(const std::string& folder, const Entry& entry) {
    return platform::Url::fileURLWithPath(joinPath(folder, entry.name), entry.isFolder);
}

bool isLinkToFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRealFolder(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string systemPath(const std::string& path) {
    std::string root = platform::Platform::current().locations.systemRoot;
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    return root + path;
}

bool contains(const std::string& text, const std::string& part) {
    return !part.empty() && text.find(part) != std::string::npos;
}

std::vector<std::string> splitKeepingEmpty(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        auto end = text.find(separator, start);
        parts.push_back(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

std::size_t countNonEmptyPieces(std::string_view text, char separator) {
    std::size_t count = 0;
    bool inPiece = false;
    for (char c : text) {
        if (c == separator) {
            inPiece = false;
        } else if (!inPiece) {
            inPiece = true;
            ++count;
        }
    }
    return count;
}

RelatedNameKeys deriveKeys(const std::string& bundlePath, std::optional<std::string>& identifier) {
    RelatedNameKeys keys;
    if (auto info = bundleinfo::infoDictionary(bundlePath)) {
        for (const char* key : {"CFBundleDisplayName", "CFBundleName", "CFBundleExecutable"}) {
            const platform::PlistValue* value = info->find(key);
            if (value && value->asString())
                keys.names.push_back(*value->asString());
        }
    }
    if (auto localized = DVDiskUtility::shared().localizedDisplayName(bundlePath))
        keys.names.push_back(*localized);

    identifier = DVDiskUtility::shared().bundleIdentifierForApplication(bundlePath);
    if (!identifier)
        return keys;
    std::vector<std::string> components = splitKeepingEmpty(*identifier, '.');
    if (components.size() < 3) {
        keys.names.push_back(*identifier);
        return keys;
    }
    std::vector<std::string> loweredNames;
    for (const auto& name : keys.names)
        loweredNames.push_back(platform::lowercased(name));
    std::size_t k = 2;
    for (std::size_t i = 2; i < components.size(); ++i) {
        std::string component = platform::lowercased(components[i]);
        bool found = false;
        for (const auto& name : loweredNames)
            if (contains(component, name))
                found = true;
        if (found) {
            k = i;
            break;
        }
    }
    std::string prefix;
    for (std::size_t i = 0; i < k; ++i)
        prefix += (i ? "." : "") + components[i];
    keys.companyPrefix = prefix;
    keys.identifierTail =
        std::vector<std::string>(components.begin() + static_cast<long>(k), components.end());
    keys.names.push_back(*identifier);
    return keys;
}

} // namespace

// ---- Keys and relatedness

RelatedNameMatcher::RelatedNameMatcher(const RelatedNameKeys& keys) {
    // An empty name would start or be contained in every name: it relates nothing.
    for (const auto& name : keys.names)
        if (!name.empty())
            names_.push_back(platform::lowercased(name));
    if (keys.companyPrefix) {
        companyPrefix_ = keys.companyPrefix;
        if (keys.identifierTail)
            for (const auto& part : *keys.identifierTail)
                if (!part.empty())
                    candidates_.push_back(platform::lowercased(part));
        for (const auto& name : names_)
            candidates_.push_back(name);
    }
}

bool RelatedNameMatcher::matches(std::string_view entryName) const {
    std::string lowered = platform::lowercased(entryName);
    for (const auto& name : names_)
        if (lowered.starts_with(name))
            return true;
    if (!companyPrefix_)
        return false;
    if (countNonEmptyPieces(entryName, '.') < 3)
        return false;
    auto at = entryName.find(*companyPrefix_);
    if (at == std::string_view::npos)
        return false;
    std::string rest = platform::lowercased(entryName.substr(at + companyPrefix_->size()));
    for (const auto& candidate : candidates_)
        if (rest.find(candidate) != std::string::npos)
            return true;
    return false;
}

RelatedNameKeys makeRelatedNameKeys(const std::string& bundlePath) {
    std::optional<std::string> identifier;
    return deriveKeys(bundlePath, identifier);
}

bool isRelatedName(const std::string& entryName, const RelatedNameKeys& keys) {
    return RelatedNameMatcher(keys).matches(entryName);
}

// ---- The scans

namespace relatedscan {

std::vector<platform::Url> scanFolder(const RelatedNameMatcher& keys, const std::string& folder) {
    std::vector<platform::Url> kept;
    std::vector<Entry> entries;
    if (!listFolder(folder, true, entries))
        return kept;
    for (const auto& entry : entries)
        if (keys.matches(entry.name))
            kept.push_back(urlFor(folder, entry));
    return kept;
}

std::vector<platform::Url> scanLibraryFolder(const RelatedNameMatcher& keys,
                                             const std::string& folder) {
    std::vector<platform::Url> kept;
    std::vector<Entry> entries;
    if (!listFolder(folder, true, entries))
        return kept;
    for (const auto& entry : entries) {
        if (!keys.matches(entry.name))
            continue;
        const std::string path = joinPath(folder, entry.name);
        if (entry.isLink) {
            // A link to a folder is offered as itself, never looked through.
            if (isLinkToFolder(path))
                kept.push_back(urlFor(folder, entry));
            continue;
        }
        if (!entry.isFolder)
            continue;
        std::vector<Entry> inside;
        // A related folder that cannot be read (one the system protects) ends the scan.
        if (!listFolder(path, false, inside))
            return kept;
        bool keptInside = false;
        for (const auto& child : inside) {
            if (keys.matches(child.name)) {
                kept.push_back(urlFor(path, child));
                keptInside = true;
            }
        }
        if (!keptInside)
            kept.push_back(urlFor(folder, entry));
    }
    return kept;
}

std::vector<platform::Url> scanTwoLevels(const RelatedNameMatcher& keys, const std::string& folder,
                                         bool firstMatchOnly) {
    std::vector<platform::Url> kept;
    std::vector<Entry> entries;
    if (!listFolder(folder, true, entries))
        return kept;
    std::vector<bool> keptFirst(entries.size(), false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!keys.matches(entries[i].name))
            continue;
        kept.push_back(urlFor(folder, entries[i]));
        if (firstMatchOnly)
            return kept;
        keptFirst[i] = true;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (keptFirst[i] || !entries[i].isFolder)
            continue;
        const std::string path = joinPath(folder, entries[i].name);
        std::vector<Entry> inside;
        if (!listFolder(path, false, inside))
            continue;
        for (const auto& child : inside) {
            if (!keys.matches(child.name))
                continue;
            kept.push_back(urlFor(path, child));
            if (firstMatchOnly)
                return kept;
        }
    }
    return kept;
}

std::vector<platform::Url> scanTemporaryItemFolders(const RelatedNameMatcher& keys) {
    std::vector<platform::Url> kept;
    const std::string root = systemPath("/private/var/folders/");
    std::vector<Entry> entries;
    if (!listFolder(root, true, entries))
        return kept;
    for (const auto& entry : entries) {
        const std::string path = joinPath(root, entry.name);
        std::vector<Entry> inside;
        // The first folder that cannot be read (another user's) ends the scan.
        if (!listFolder(path, false, inside))
            return kept;
        // Only the first folder inside is the user's own.
        const std::string user = inside.empty() ? path : joinPath(path, inside.front().name);
        if (!inside.empty() && !isRealFolder(user))
            return kept;
        for (const char* part : {"C", "T"}) {
            const std::string sub = joinPath(user, part);
            std::vector<Entry> items;
            if (!listFolder(sub, false, items))
                return kept;
            for (const auto& item : items)
                if (keys.matches(item.name))
                    kept.push_back(urlFor(sub, item));
        }
    }
    return kept;
}

std::vector<platform::Url> scanHomeDotEntries(const RelatedNameMatcher& keys) {
    std::vector<platform::Url> kept;
    const std::string home = DVDiskUtility::shared().homeRelativePath("");
    std::vector<Entry> entries;
    if (home.empty() || !listFolder(home, true, entries))
        return kept;
    for (const auto& entry : entries)
        if (entry.name.size() > 1 && entry.name[0] == '.' &&
            keys.matches(std::string_view(entry.name).substr(1)))
            kept.push_back(urlFor(home, entry));
    return kept;
}

std::vector<platform::Url> findInstallReceipts(const std::optional<std::string>& identifier) {
    std::vector<platform::Url> kept;
    if (!identifier || identifier->empty())
        return kept;
    const std::string folder = systemPath("/private/var/db/receipts/");
    const std::string lowered = platform::lowercased(*identifier);
    std::vector<Entry> entries;
    if (!listFolder(folder, true, entries))
        return kept;
    for (const auto& entry : entries) {
        std::string extension = platform::pathExtension(entry.name);
        if ((extension == "plist" || extension == "bom") &&
            platform::lowercased(entry.name).find(lowered) != std::string::npos)
            kept.push_back(urlFor(folder, entry));
    }
    return kept;
}

} // namespace relatedscan

std::vector<platform::Url> scanFolder(const std::string& bundlePath, const std::string& folder) {
    return relatedscan::scanFolder(RelatedNameMatcher(makeRelatedNameKeys(bundlePath)), folder);
}

std::vector<platform::Url> scanLibraryFolder(const std::string& bundlePath,
                                             const std::string& folder) {
    return relatedscan::scanLibraryFolder(RelatedNameMatcher(makeRelatedNameKeys(bundlePath)),
                                          folder);
}

std::vector<platform::Url> scanTwoLevels(const std::string& bundlePath, const std::string& folder,
                                         bool firstMatchOnly) {
    return relatedscan::scanTwoLevels(RelatedNameMatcher(makeRelatedNameKeys(bundlePath)), folder,
                                      firstMatchOnly);
}

std::vector<platform::Url> scanTemporaryItemFolders(const std::string& bundlePath) {
    return relatedscan::scanTemporaryItemFolders(
        RelatedNameMatcher(makeRelatedNameKeys(bundlePath)));
}

std::vector<platform::Url> scanHomeDotEntries(const std::string& bundlePath) {
    return relatedscan::scanHomeDotEntries(RelatedNameMatcher(makeRelatedNameKeys(bundlePath)));
}

std::vector<platform::Url> findInstallReceipts(const std::string& bundlePath) {
    return relatedscan::findInstallReceipts(
        DVDiskUtility::shared().bundleIdentifierForApplication(bundlePath));
}

// ---- The search

std::vector<platform::Url> findRelatedFiles(const std::string& bundlePath) {
    std::vector<platform::Url> found;
    struct stat st;
    bool bundleIsFolder = ::stat(bundlePath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    found.push_back(platform::Url::fileURLWithPath(bundlePath, bundleIsFolder));

    std::optional<std::string> identifier;
    const RelatedNameMatcher keys(deriveKeys(bundlePath, identifier));
    auto append = [&found](std::vector<platform::Url> urls) {
        for (auto& url : urls)
            found.push_back(std::move(url));
    };
    // Home-relative folders are formed afresh at each step; an unknown home folder skips them
    // rather than reading the same paths at the root of the file system.
    auto home = [](const char* relative) {
        return DVDiskUtility::shared().homeRelativePath(relative);
    };
    auto inHome = [&](const char* relative, auto scan) {
        std::string folder = home(relative);
        if (!folder.empty())
            append(scan(folder));
    };
    auto folderScan = [&keys](const std::string& f) {
        return relatedscan::scanFolder(keys, f);
    };
    auto firstOfTwoLevels = [&keys](const std::string& f) {
        return relatedscan::scanTwoLevels(keys, f, true);
    };

    append(relatedscan::findInstallReceipts(identifier));
    inHome("/Library/Preferences", folderScan);
    inHome("/Library/Preferences/ByHost", folderScan);
    inHome("/Library/Application Support/com.apple.sharedfilelist", folderScan);
    inHome("/Library/Cookies", folderScan);
    inHome("/Library/Application Support/com.apple.sharedfilelist/"
           "com.apple.LSSharedFileList.ApplicationRecentDocuments",
           folderScan);
    inHome("/Library/Logs/DiagnosticReports", folderScan);
    inHome("/Library",
           [&keys](const std::string& f) { return relatedscan::scanLibraryFolder(keys, f); });
    inHome("/Library/WebKit", folderScan);
    inHome("/Library/Containers", folderScan);
    append(relatedscan::scanFolder(keys, systemPath("/Library/Logs/DiagnosticReports")));
    inHome("/Library/Application Support", firstOfTwoLevels);
    append(relatedscan::scanTemporaryItemFolders(keys));
    append(relatedscan::scanTwoLevels(keys, systemPath("/private/var/db/BootCaches"), true));
    append(relatedscan::scanHomeDotEntries(keys));
    inHome("/Library/Application Scripts", folderScan);
    inHome("/Library/Caches", firstOfTwoLevels);
    inHome("/Library/Caches/CloudKit", firstOfTwoLevels);
    inHome("/Library/Caches/com.apple.nsurlsessiond/Downloads", folderScan);
    inHome("/Library/Caches/com.apple.helpd/Generated", folderScan);
    inHome("/Library/Saved Application State", folderScan);
    inHome("/Library/Application Support/CloudDocs/session/containers", folderScan);
    inHome("/Library/LaunchAgents", folderScan);
    inHome("/Library/Group Containers", folderScan);
    inHome("/.config",
           [&keys](const std::string& f) { return relatedscan::scanTwoLevels(keys, f, false); });
    return found;
}
