#include "cleanup/DVDiskAccess.h"

#include "base/OpenFolder.h"
#include "base/PathText.h"
#include "cleanup/DVCleanupRunner.h"
#include "cleanup/DVDiskUtility.h"
#include "platform/FolderGrants.h"
#include "platform/ModalUI.h"
#include "platform/Platform.h"
#include "platform/Timers.h"
#include "platform/UserDefaults.h"
#include "settings/StoreAccess.h"
#include "ui/DVDialog.h"
#include "uninstaller/AppRelatedData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

platform::FolderGrants& grants() {
    return *platform::Platform::current().folderGrants;
}

std::optional<std::vector<Bookmark>> decodeBookmarks(const platform::Bytes& bytes) {
    auto root = platform::plist::decode(bytes);
    if (!root || !root->asArray())
        return std::nullopt;
    std::vector<Bookmark> list;
    for (const auto& entry : *root->asArray()) {
        if (!entry.asDictionary())
            return std::nullopt;
        Bookmark bookmark;
        if (const platform::PlistValue* url = entry.find("url")) {
            bookmark.url = urlcoding::decode(*url);
            if (!bookmark.url)
                return std::nullopt;
        }
        if (const platform::PlistValue* data = entry.find("data")) {
            if (!data->asData())
                return std::nullopt;
            bookmark.data = *data->asData();
        }
        list.push_back(std::move(bookmark));
    }
    return list;
}

// The user's trash on a volume, as the freedesktop Trash lays it out: "$topdir/.Trash-$uid", or
// "$topdir/.Trash/$uid" inside a shared trash folder that is a real folder with the sticky bit;
// neither may be a link, and the user must be able to write there on a writable file system.
bool holdsUsersTrash(const std::string& volume, const std::string& uid) {
    platform::OpenFolder top = platform::OpenFolder::atPath(volume);
    struct statvfs fs;
    if (!top.isOpen() || ::fstatvfs(top.descriptor(), &fs) != 0 || (fs.f_flag & ST_RDONLY))
        return false;
    auto writable = [](const platform::OpenFolder& folder) {
        return folder.isOpen() &&
               ::faccessat(folder.descriptor(), ".", W_OK | X_OK, AT_EACCESS) == 0;
    };
    if (writable(top.beneath(".Trash-" + uid)))
        return true;
    struct stat shared;
    return ::fstatat(top.descriptor(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX) &&
           writable(top.beneath(".Trash/" + uid));
}

} // namespace

DVDiskAccess::DVDiskAccess()
    : privateVarPath(platform::Platform::current().locations.privateVarFolder()) {}

platform::Url DVDiskAccess::homeFolderURL() {
    return platform::Url::fileURLWithPath(DVDiskUtility::shared().realHomeFolder(), true);
}

platform::Url DVDiskAccess::applicationsFolderURL() {
    return platform::Url::fileURLWithPath(
        platform::Platform::current().locations.applicationsFolder, true);
}

platform::Url DVDiskAccess::privateVarFolderURL() const {
    return platform::Url::fileURLWithPath(privateVarPath, true);
}

void DVDiskAccess::loadBookmarks() {
    auto stored = settings::store().dataForKey(baseBookmarkKey);
    if (!stored)
        return;
    auto decoded = decodeBookmarks(*stored);
    if (!decoded)
        return;
    bookmarks = std::move(*decoded);
    for (const auto& bookmark : bookmarks)
        restoreBookmark(bookmark);
}

void DVDiskAccess::saveBookmarks() {
    platform::PlistArray list;
    for (const auto& bookmark : bookmarks) {
        platform::PlistDictionary entry;
        if (bookmark.url)
            entry.emplace("url", urlcoding::encode(*bookmark.url));
        if (bookmark.data)
            entry.emplace("data", platform::PlistValue(*bookmark.data));
        list.emplace_back(std::move(entry));
    }
    auto encoded = platform::plist::encodeBinary(platform::PlistValue(std::move(list)));
    if (!encoded)
        return;
    settings::store().setObject(platform::PlistValue(*encoded), baseBookmarkKey);
}

void DVDiskAccess::storeBookmark(const platform::Url& folder) {
    auto token = grants().createToken(folder.path());
    if (!token)
        return;
    bool matched = false;
    for (auto& bookmark : bookmarks) {
        if (bookmark.url && *bookmark.url == folder) {
            bookmark.data = *token;
            matched = true;
        }
    }
    if (!matched)
        bookmarks.push_back(Bookmark{platform::Url::fileURLWithPath(folder.path(), true), *token});
}

bool DVDiskAccess::isAskedForFolder(const platform::Url& folder) const {
    const std::string path = platform::standardizedPath(folder.path());
    if (path.empty() || path.front() != '/')
        return false;
    std::vector<platform::Url> asked{homeFolderURL(), applicationsFolderURL(),
                                     privateVarFolderURL()};
    for (const auto& volume : volumeRootsNow())
        asked.push_back(volume);
    for (const auto& expected : asked)
        if (!expected.path().empty() && platform::standardizedPath(expected.path()) == path)
            return true;
    return false;
}

bool DVDiskAccess::grantFits(const Bookmark& bookmark,
                             const platform::ResolvedGrant& resolved) const {
    // A token for another folder under an asked-for folder's entry, or an entry for a folder
    // the program never asks for, grants nothing: such a list was not written by our panel.
    return bookmark.url && isAskedForFolder(*bookmark.url) &&
           pathsMatch(*bookmark.url, platform::Url::fileURLWithPath(resolved.path, true));
}

bool DVDiskAccess::restoreBookmark(const Bookmark& bookmark) {
    if (!bookmark.data)
        return false;
    auto resolved = grants().resolveToken(*bookmark.data);
    if (!resolved)
        return false;
    // Checked once here and once more as access starts: the folder opened must be the token's.
    const bool started = !resolved->isStale && grantFits(bookmark, *resolved) &&
                         grants().startAccessing(resolved->path, *bookmark.data);
    if (bookmark.url) {
        if (*bookmark.url == homeFolderURL())
            homeFolderBookmarked = started;
        else if (*bookmark.url == applicationsFolderURL())
            appFolderBookmarked = started;
        else if (*bookmark.url == privateVarFolderURL())
            privateVarFolderBookmarked = started;
    }
    return started;
}

bool DVDiskAccess::requestHomeFolderAccess(const std::string& title, const std::string& message,
                                           const RefusalAlert& refusal) {
    return requestFixedFolder(title, message, refusal, homeFolderURL(), homeFolderBookmarked);
}

bool DVDiskAccess::requestApplicationsFolderAccess(const std::string& title,
                                                   const std::string& message,
                                                   const RefusalAlert& refusal) {
    return requestFixedFolder(title, message, refusal, applicationsFolderURL(),
                              appFolderBookmarked);
}

bool DVDiskAccess::requestPrivateVarFolderAccess(const std::string& title,
                                                 const std::string& message,
                                                 const RefusalAlert& refusal) {
    return requestFixedFolder(title, message, refusal, privateVarFolderURL(),
                              privateVarFolderBookmarked);
}

bool DVDiskAccess::requestFolderAccess(const std::string& title, const std::string& message,
                                       const RefusalAlert& refusal, const platform::Url& folder) {
    currentFolder = folder;
    return runPanel(title, message, refusal);
}

bool DVDiskAccess::requestFixedFolder(const std::string& title, const std::string& message,
                                      const RefusalAlert& refusal, const platform::Url& folder,
                                      bool granted) {
    currentFolder = folder;
    if (granted)
        return true;
    return runPanel(title, message, refusal);
}

bool DVDiskAccess::runPanel(const std::string& title, const std::string& message,
                            const RefusalAlert& refusal) {
    platform::OpenPanelRequest request;
    request.title = title;
    request.message = message;
    request.directory = currentFolder ? currentFolder->path() : std::string();
    request.canChooseDirectories = true;
    request.canChooseFiles = false;
    request.shouldEnable = [this](const std::string& path) {
        return shouldEnableURL(platform::Url::fileURLWithPath(path, true));
    };
    auto chosen = platform::Platform::current().modalUI->runOpenPanel(request);
    // The panel lets only the expected folder be chosen; anything else it hands back grants
    // nothing and counts as a refusal.
    if (chosen && shouldEnableURL(platform::Url::fileURLWithPath(*chosen, true))) {
        // Kept under the folder asked for, which the pick names (perhaps through a link).
        const auto url = currentFolder ? platform::Url::fileURLWithPath(currentFolder->path(), true)
                                       : platform::Url::fileURLWithPath(*chosen, true);
        storeBookmark(url);
        saveBookmarks();
        // Access for this run comes from the pick itself.
        if (isAskedForFolder(url))
            grants().startAccessing(url.path());
        return true;
    }
    platform::Platform::current().mainQueue->asyncAfter(0.25, [refusal] {
        DVDialog::shared().showAlert(refusal.secondButton, refusal.firstButton, refusal.messageText,
                                     refusal.informativeText);
    });
    return false;
}

bool DVDiskAccess::hasValidBookmark(const platform::Url& folder) const {
    for (const auto& bookmark : bookmarks) {
        if (!bookmark.url || !(*bookmark.url == folder))
            continue;
        if (!bookmark.data)
            return false;
        auto resolved = grants().resolveToken(*bookmark.data);
        return resolved && !resolved->isStale && grantFits(bookmark, *resolved);
    }
    return false;
}

bool DVDiskAccess::shouldEnableURL(const platform::Url& url) const {
    if (!currentFolder)
        return true;
    return pathsMatch(*currentFolder, url);
}

bool pathsMatch(const platform::Url& a, const platform::Url& b) {
    return platform::resolvingSymlinksInPath(a.path()) ==
           platform::resolvingSymlinksInPath(b.path());
}

std::vector<platform::Url>& DVDiskAccess::mountedVolumes() {
    static std::vector<platform::Url> volumes;
    return volumes;
}

std::vector<platform::Url> DVDiskAccess::volumeRootsNow() {
    std::vector<platform::Url> volumes;
    const auto& roots = platform::Platform::current().locations.volumeRoots;
    for (const auto& point : platform::Platform::current().mountedVolumes->mountPoints()) {
        const std::string path = platform::standardizedPath(point);
        for (const auto& root : roots) {
            if (platform::isPathInside(path, root)) {
                volumes.push_back(platform::Url::fileURLWithPath(path, true));
                break;
            }
        }
    }
    return volumes;
}

void DVDiskAccess::refreshMountedVolumes() {
    auto& volumes = mountedVolumes();
    volumes = volumeRootsNow();
    // On this desktop a volume matters to the Trash cleanup only when it holds this user's
    // trash where the user may write; other mounts are neither asked for nor visited.
    if (platform::Platform::current().locations.kind == platform::SystemLayout::Kind::Freedesktop) {
        const std::string uid = consoleUserIdText();
        std::erase_if(volumes, [&](const platform::Url& volume) {
            return !holdsUsersTrash(volume.path(), uid);
        });
    }
}
