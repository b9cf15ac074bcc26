#pragma once

#include "base/Url.h"
#include "formats/PropertyList.h"
#include "platform/FolderGrants.h"

#include <optional>
#include <string>
#include <vector>

// One stored folder grant: the folder the user picked and its token.
struct Bookmark {
    std::optional<platform::Url> url;
    std::optional<platform::Bytes> data;
};

// The texts of the alert shown when the user cancels a grant panel.
struct RefusalAlert {
    std::string messageText;
    std::string informativeText;
    std::string firstButton;
    std::string secondButton;
};

// The folder grants of one flow: loaded from the preferences, restored (which starts access),
// and asked for with an open panel that enables only the expected folder. Make one per flow.
class DVDiskAccess {
public:
    void loadBookmarks();
    void saveBookmarks();
    void storeBookmark(const platform::Url& folder);
    bool restoreBookmark(const Bookmark& bookmark);

    bool requestHomeFolderAccess(const std::string& title, const std::string& message,
                                 const RefusalAlert& refusal);
    bool requestApplicationsFolderAccess(const std::string& title, const std::string& message,
                                         const RefusalAlert& refusal);
    bool requestPrivateVarFolderAccess(const std::string& title, const std::string& message,
                                       const RefusalAlert& refusal);
    // Always shows the panel, opening at the folder.
    bool requestFolderAccess(const std::string& title, const std::string& message,
                             const RefusalAlert& refusal, const platform::Url& folder);
    bool hasValidBookmark(const platform::Url& folder) const;
    // The open panel's filter: only the current folder (links resolved, paths standardised).
    bool shouldEnableURL(const platform::Url& url) const;

    // The three fixed folders.
    static platform::Url homeFolderURL();
    static platform::Url applicationsFolderURL();
    platform::Url privateVarFolderURL() const;

    // The volumes the Trash cleanup also visits; rebuilt by refreshMountedVolumes(). On the
    // freedesktop layout only the volumes that hold this user's trash where the user may write.
    static std::vector<platform::Url>& mountedVolumes();
    static void refreshMountedVolumes();
    // Every volume mounted now below the layout's volume folders.
    static std::vector<platform::Url> volumeRootsNow();

    // Whether the folder is one a grant may be asked for: the real home, the applications
    // folder, the system folder or the root of a volume mounted now. No other grant counts.
    bool isAskedForFolder(const platform::Url& folder) const;

    std::vector<Bookmark> bookmarks;
    bool homeFolderBookmarked = false;
    bool appFolderBookmarked = false;
    bool privateVarFolderBookmarked = false;
    std::optional<platform::Url> currentFolder;
    std::string baseBookmarkKey = "KVUserApprovedFolderBookmarks";
    std::string privateVarPath;

    DVDiskAccess();

private:
    // The entry is for an asked-for folder and its token names that same folder.
    bool grantFits(const Bookmark& bookmark, const platform::ResolvedGrant& resolved) const;
    bool requestFixedFolder(const std::string& title, const std::string& message,
                            const RefusalAlert& refusal, const platform::Url& folder, bool granted);
    bool runPanel(const std::string& title, const std::string& message,
                  const RefusalAlert& refusal);
};

// Both folder paths with links resolved and standardised, compared exactly.
bool pathsMatch(const platform::Url& a, const platform::Url& b);
