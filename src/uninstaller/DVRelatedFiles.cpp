#include "uninstaller/DVRelatedFiles.h"

#include "base/DirectoryListing.h"
#include "base/TextCase.h"
#include "cleanup/DVDiskUtility.h"
#include "layout/ApplicationDescription.h"
#include "platform/Platform.h"
#include "uninstaller/BundleInfo.h"

#include <algorithm>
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
    using Links = platform::DirectoryListing::Links;
    auto entries = platform::listDirectory(path, throughLink ? Links::Follow : Links::DoNotFollow);
    if (!entries)
        return false;
    for (auto& entry : *entries)
        out.push_back({std::move(entry.name), entry.isFolder(), entry.isLink()});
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

RelatedNameKeys deriveKeys(const std::optional<platform::ApplicationDescription>& application) {
    RelatedNameKeys keys;
    if (!application)
        return keys;
    for (const auto* name : {&application->displayName, &application->bundleName,
                             &application->executableName, &application->localizedDisplayName})
        if (*name)
            keys.names.push_back(**name);
    const std::optional<std::string>& identifier = application->identifier;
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
    return deriveKeys(bundleinfo::describe(bundlePath));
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
                                         bool firstMatchOnly,
                                         const std::vector<std::string>& notLookedInto) {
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
        if (keptFirst[i] || !entries[i].isFolder ||
            std::find(notLookedInto.begin(), notLookedInto.end(), entries[i].name) !=
                notLookedInto.end())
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

std::vector<platform::Url> scanTemporaryItemFolders(const RelatedNameMatcher& keys,
                                                    const std::string& root) {
    std::vector<platform::Url> kept;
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

std::vector<platform::Url> scanHomeDotEntries(const RelatedNameMatcher& keys,
                                              const std::string& home) {
    std::vector<platform::Url> kept;
    std::vector<Entry> entries;
    if (home.empty() || !listFolder(home, true, entries))
        return kept;
    for (const auto& entry : entries)
        if (entry.name.size() > 1 && entry.name[0] == '.' &&
            keys.matches(std::string_view(entry.name).substr(1)))
            kept.push_back(urlFor(home, entry));
    return kept;
}

std::vector<platform::Url> findInstallReceipts(const std::optional<std::string>& identifier,
                                               const std::string& folder) {
    std::vector<platform::Url> kept;
    if (!identifier || identifier->empty())
        return kept;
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

std::vector<platform::Url> scanIconThemeFolders(const RelatedNameMatcher& keys,
                                                const std::string& themeFolder,
                                                const std::optional<std::string>& iconName) {
    // An icon file is the icon's name with an image extension.
    const auto isNamedIcon = [&iconName](const std::string& file) {
        if (!iconName)
            return false;
        const auto dot = file.rfind('.');
        return dot != std::string::npos && file.compare(0, dot, *iconName) == 0 &&
               dot == iconName->size();
    };
    std::vector<platform::Url> kept;
    std::vector<Entry> sizes;
    if (!listFolder(themeFolder, true, sizes))
        return kept;
    for (const auto& size : sizes) {
        if (!size.isFolder)
            continue;
        const std::string apps = joinPath(joinPath(themeFolder, size.name), "apps");
        std::vector<Entry> icons;
        // Neither the size folder nor its apps folder is entered through a link.
        if (!isRealFolder(apps) || !listFolder(apps, false, icons))
            continue;
        for (const auto& icon : icons)
            if (keys.matches(icon.name) || isNamedIcon(icon.name))
                kept.push_back(urlFor(apps, icon));
    }
    return kept;
}

std::vector<platform::Url> scanOwnedEntries(const RelatedNameMatcher& keys,
                                            const std::string& folder) {
    std::vector<platform::Url> kept;
    std::vector<Entry> entries;
    if (!listFolder(folder, true, entries))
        return kept;
    const uid_t user = ::getuid();
    for (const auto& entry : entries) {
        if (!keys.matches(entry.name))
            continue;
        struct stat st;
        if (::lstat(joinPath(folder, entry.name).c_str(), &st) == 0 && st.st_uid == user)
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

// ---- The search

std::optional<platform::Url> launchedProgramItem(const std::string& bundlePath,
                                                 const std::string& home) {
    if (home.empty())
        return std::nullopt;
    const auto application =
        platform::describeApplication(platform::Platform::current().locations, bundlePath, home);
    if (!application || application->bundleFiles.size() < 2)
        return std::nullopt;
    return application->bundleFiles[1];
}

namespace {

const platform::SystemLayout& layout() {
    return platform::Platform::current().locations;
}

// The folder of the layout's first row of this kind, resolved; empty when it has none.
std::string folderOfFirstRow(platform::RelatedScan scan) {
    for (const auto& row : layout().relatedSearch)
        if (row.scan == scan)
            return layout().resolve(row.folder, DVDiskUtility::shared().homeRelativePath(""));
    return {};
}

} // namespace

std::vector<platform::Url> scanTemporaryItemFolders(const std::string& bundlePath) {
    return relatedscan::scanTemporaryItemFolders(
        RelatedNameMatcher(makeRelatedNameKeys(bundlePath)),
        folderOfFirstRow(platform::RelatedScan::TemporaryItemFolders));
}

std::vector<platform::Url> scanHomeDotEntries(const std::string& bundlePath) {
    return relatedscan::scanHomeDotEntries(RelatedNameMatcher(makeRelatedNameKeys(bundlePath)),
                                           DVDiskUtility::shared().homeRelativePath(""));
}

std::vector<platform::Url> findInstallReceipts(const std::string& bundlePath) {
    const auto application = bundleinfo::describe(bundlePath);
    return relatedscan::findInstallReceipts(
        application ? application->identifier : std::nullopt,
        folderOfFirstRow(platform::RelatedScan::InstallReceipts));
}

std::vector<platform::Url> findRelatedFiles(const std::string& bundlePath) {
    return findRelatedFiles(bundlePath, bundleinfo::describe(bundlePath));
}

std::vector<platform::Url>
findRelatedFiles(const std::string& bundlePath,
                 const std::optional<platform::ApplicationDescription>& application) {
    std::vector<platform::Url> found;
    if (application && !application->bundleFiles.empty()) {
        found.push_back(application->bundleFiles.front());
    } else {
        struct stat st;
        bool bundleIsFolder = ::stat(bundlePath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        found.push_back(platform::Url::fileURLWithPath(bundlePath, bundleIsFolder));
    }

    const RelatedNameMatcher keys(deriveKeys(application));
    const std::optional<std::string> identifier =
        application ? application->identifier : std::nullopt;
    const std::optional<std::string> iconName = application ? application->iconName : std::nullopt;
    const auto& rows = layout().relatedSearch;
    // What the search puts first is listed once, even when a row's folder holds it.
    std::vector<std::string> leading{bundlePath};
    auto append = [&](std::vector<platform::Url> urls) {
        for (auto& url : urls)
            if (std::find(leading.begin(), leading.end(), url.path()) == leading.end())
                found.push_back(std::move(url));
    };
    for (const auto& row : rows) {
        // The home folder is read afresh at every row; an unknown one skips the rows that need
        // it rather than reading the same paths at the root of the file system.
        const std::string home = DVDiskUtility::shared().homeRelativePath("");
        const std::string folder = layout().resolve(row.folder, home);
        if (folder.empty())
            continue;
        using S = platform::RelatedScan;
        switch (row.scan) {
        case S::InstallReceipts:
            append(relatedscan::findInstallReceipts(identifier, folder));
            break;
        case S::Folder:
            append(relatedscan::scanFolder(keys, folder));
            break;
        case S::LibraryFolder:
            append(relatedscan::scanLibraryFolder(keys, folder));
            break;
        case S::TwoLevels:
            append(relatedscan::scanTwoLevels(keys, folder, row.firstMatchOnly, row.notLookedInto));
            break;
        case S::TemporaryItemFolders:
            append(relatedscan::scanTemporaryItemFolders(keys, folder));
            break;
        case S::HomeDotEntries:
            append(relatedscan::scanHomeDotEntries(keys, folder));
            break;
        case S::LaunchedProgram:
            // The rest of what makes up the application: the program the entry launches.
            if (application)
                for (std::size_t i = 1; i < application->bundleFiles.size(); ++i) {
                    leading.push_back(application->bundleFiles[i].path());
                    found.push_back(application->bundleFiles[i]);
                }
            break;
        case S::IconThemeFolders:
            append(relatedscan::scanIconThemeFolders(keys, folder, iconName));
            break;
        case S::OwnedEntries:
            append(relatedscan::scanOwnedEntries(keys, folder));
            break;
        }
    }
    return found;
}
