#pragma once

#include "base/Geometry.h"
#include "base/Url.h"

#include "platform/ModalUI.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The file-system toolbox shared by the cleanups and the uninstaller: the real home folder,
// measuring, deleting, and reading application bundles. Stateless; reached through shared().
//
// No operation follows a symbolic link: a link is measured (its own size) and removed as the
// link itself, and walks open every folder relative to its parent without following links, so
// nothing outside the folder an operation was given is ever measured or removed. A folder
// that is itself a link is not cleaned (0). Operations given empty text do nothing.
//
// Removals resolve their path from an anchor. Once grants are enforced that is the folder held
// open for the deepest granted root that holds the path, as it was when access started: nothing
// above it is ever looked up again. Otherwise it is the home folder that holds the path (a home
// that is itself a link is the folder the link names), else the root. Below the anchor every
// step is opened without following a link, so a folder swapped for a link while an operation
// runs makes it fail, never reach outside. The overloads taking an open folder anchor there.
//
// Walks hold a bounded number of descriptors at any depth and visit each entry once; every
// entry is counted once, whether or not it could be removed.
namespace platform {
class OpenFolder;
}

class DVDiskUtility {
public:
    static DVDiskUtility& shared();

    // While one lives, every removal on this thread adds to the counters (entries removed and
    // the bytes counted for them), so a progress window can show them.
    class ProgressScope {
    public:
        explicit ProgressScope(platform::ProgressCounters& counters);
        ~ProgressScope();
        ProgressScope(const ProgressScope&) = delete;
        ProgressScope& operator=(const ProgressScope&) = delete;

    private:
        platform::ProgressCounters* previous_;
    };

    // The signed-in user's home folder from the user database; empty text when unknown.
    // Asked afresh on every call.
    std::string realHomeFolder() const;
    // realHomeFolder() + relative, or empty text when the home folder is unknown (or not an
    // absolute path), so that a home-relative operation never lands at the root.
    std::string homeRelativePath(const std::string& relative) const;

    // The size attribute of the item itself (a link counts as the link); 0 when unreadable.
    std::uint64_t sizeOfItem(const std::string& path) const;
    // The sum of the size attributes of every entry anywhere below the folder (not the folder's
    // own); 0 when the folder cannot be listed or is a link.
    std::int64_t directorySize(const std::string& path) const;
    std::int64_t directorySize(const platform::OpenFolder& anchor,
                               const std::string& relative) const;
    // True only when the path exists and is a folder (a link to a folder counts).
    bool isDirectory(const std::string& path) const;
    // True only for a folder that is not a link.
    bool isPlainDirectory(const std::string& path) const;
    // The names of the folder's direct entries, hidden ones included; absent when it cannot
    // be listed or is a link.
    std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path) const;
    std::optional<std::vector<std::string>>
    contentsOfDirectory(const platform::OpenFolder& folder) const;
    // The folder at the path, opened from its anchor as a removal would reach it (no link below
    // the anchor followed, only below granted folders once grants are enforced); not open when
    // it cannot be reached so.
    platform::OpenFolder openFolder(const std::string& path) const;

    // Removes the file, link or folder with everything in it; failures are ignored.
    void deleteItem(const std::string& path) const;
    void deleteItem(const platform::OpenFolder& anchor, const std::string& relative) const;
    // Measures and removes everything below the folder, keeping the folder itself.
    std::uint64_t deleteContentsOfFolder(const std::string& folder) const;
    std::uint64_t deleteContentsOfFolder(const platform::OpenFolder& anchor,
                                         const std::string& relative) const;
    // Measures and removes the entries anywhere below the folder whose extension is listed
    // (exact, case-sensitive).
    std::uint64_t deleteFilesWithExtensions(const std::string& folder,
                                            const std::vector<std::string>& extensions) const;
    std::uint64_t deleteFilesWithExtensions(const platform::OpenFolder& anchor,
                                            const std::string& relative,
                                            const std::vector<std::string>& extensions) const;
    // Measures and removes the direct entries whose name starts with the text, ignoring case;
    // stops at the first entry that cannot be removed (counted).
    std::uint64_t deleteEntriesWithPrefix(const std::string& folder, const std::string& name) const;
    std::uint64_t deleteEntriesWithPrefix(const platform::OpenFolder& anchor,
                                          const std::string& relative,
                                          const std::string& name) const;
    // The same for names containing the text.
    std::uint64_t deleteEntriesContaining(const std::string& folder, const std::string& name) const;
    std::uint64_t deleteEntriesContaining(const platform::OpenFolder& anchor,
                                          const std::string& relative,
                                          const std::string& name) const;

    // ---- Application bundles
    // The bundle identifier of the application so named (a name or a bundle path).
    std::optional<std::string> bundleIdentifierForApplication(const std::string& nameOrPath) const;
    // "CFBundleDisplayName", "CFBundleName", "CFBundleExecutable" of <bundle>/Contents/Info.plist.
    std::optional<std::string> infoPlistDisplayName(const std::string& bundlePath) const;
    std::optional<std::string> infoPlistBundleName(const std::string& bundlePath) const;
    std::optional<std::string> infoPlistExecutable(const std::string& bundlePath) const;
    // "CFBundleDisplayName" of the bundle's information localised for the user's language;
    // absent when the bundle cannot be opened or has none.
    std::optional<std::string> localizedDisplayName(const std::string& bundlePath) const;
    // The localised display name, else the bundle's file name without its extension.
    std::string applicationDisplayName(const platform::Url& bundle) const;

    // ---- Desktop snapshot
    // The main screen's desktop picture, sized to the main screen (defined with the desktop
    // cover feature).
    std::optional<platform::Image> desktopPictureImage();
};
