#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Where a place starts. Home-based anchors are resolved against the home folder the caller
// hands in at the moment of use (read afresh from the user database), never cached.
enum class Anchor {
    Verbatim,   // the path as written
    System,     // the layout's system root + path (an absolute system place)
    Home,       // home + path
    DataHome,   // $XDG_DATA_HOME, else home + "/.local/share"
    ConfigHome, // $XDG_CONFIG_HOME, else home + "/.config"
    CacheHome,  // $XDG_CACHE_HOME, else home + "/.cache"
    StateHome,  // $XDG_STATE_HOME, else home + "/.local/state"
    Downloads,  // XDG_DOWNLOAD_DIR of user-dirs.dirs, else home + "/Downloads"
};

// A place of the file system as data: an anchor and a text appended by plain concatenation.
struct Place {
    Anchor anchor = Anchor::Verbatim;
    std::string path;

    bool operator==(const Place&) const = default;
};

// What an "application" is on a layout.
enum class ApplicationFormat {
    Bundles,        // folders named "*.app" holding Contents/Info.plist
    DesktopEntries, // desktop entries ("*.desktop"), and AppImages that have none
};

// One step of the related-file search. The search runs the rows of the installed layout in
// order after the bundle; each row's results are appended in their own order.
enum class RelatedScan {
    InstallReceipts,      // entries "*.plist" / "*.bom" naming the bundle identifier
    Folder,               // related direct entries
    LibraryFolder,        // related folders, or their related entries
    TwoLevels,            // related entries one and two levels down
    TemporaryItemFolders, // <folder>/<x>/<first>/{C,T}
    HomeDotEntries,       // "."-entries of the folder, matched without the dot
    LaunchedProgram,      // the program the entry launches, when it lies in the home folder
    IconThemeFolders,     // every <folder>/*/apps
    OwnedEntries,         // related direct entries owned by the user (shared folders like /tmp)
};

struct RelatedSearchRow {
    RelatedScan scan = RelatedScan::Folder;
    Place folder;
    bool firstMatchOnly = false;
    // First-level folders of a two-level scan that are not looked into (other rows cover them).
    std::vector<std::string> notLookedInto;

    bool operator==(const RelatedSearchRow&) const = default;
};

// The layout's applications known by identifier, for presence tests and process matching.
struct KnownApplication {
    std::string identifier;                     // "org.mozilla.firefox"
    std::vector<std::string> bundleNames;       // "Firefox.app" (Bundles)
    std::vector<std::string> desktopEntryIds;   // "firefox.desktop" (DesktopEntries)
    std::vector<std::string> executableAliases; // basenames or absolute paths of its processes
};

// Every place and table the program needs, as data. Feature code takes its places from the
// installed layout (Platform::current().locations) and never spells a platform path.
//
// Two layouts exist. original() names the places as the program's features first did ("*.app"
// bundles below "/Applications", the home's Library folders), below an optional system root
// (tests point it into a temporary folder). freedesktop() is what runs on this desktop: XDG
// base folders, desktop entries, Flatpak exports.
//
// A feature that needs a table of its own (cleaner steps, lists of folders) keeps it in a file
// of its own as a function of the layout, written in Places:
//
//     std::vector<CleanerRow> privacyRows(const platform::SystemLayout& layout) {
//         if (layout.kind == platform::SystemLayout::Kind::Original) return {...};
//         return {...};
//     }
//
// and resolves each place with layout.resolve(place, home) when it runs.
struct SystemLayout {
    enum class Kind { Original, Freedesktop };
    // Where people rate the program: the store's page, or the desktop's software centre.
    enum class RatingPage { Store, SoftwareCentre };

    Kind kind = Kind::Original;
    ApplicationFormat applicationFormat = ApplicationFormat::Bundles;
    RatingPage ratingPage = RatingPage::Store;

    // Prefixed to every Anchor::System place: empty in the program.
    std::string systemRoot;
    // The local applications folder of the bundle format (verbatim); on the freedesktop layout
    // of this process, the user's entry folder as it was at start.
    std::string applicationsFolder = "/Applications";
    // The system applications folder of the bundle format (below the system root).
    std::string systemApplicationsFolder = "/System/Applications";
    // Bundle paths never offered for uninstallation (verbatim; see excludedApplications()).
    std::vector<Place> excludedBundles{{Anchor::Verbatim, "/Applications/Xcode.app"}};
    // The applications folder inside the home of the bundle format (browser presence).
    Place homeApplicationsFolder{Anchor::Home, "/Applications"};
    // The system folder the uninstaller reads, granted by the user once.
    Place privateVar{Anchor::System, "/private/var"};
    // Mount points at or below these folders are the user's volumes.
    std::vector<std::string> volumeRoots = {"/Volumes"};
    // The user at the console, whose per-user Trash on other volumes is cleaned.
    std::optional<unsigned> consoleUserId;
    // The screen saver as an application, started by opening it; absent where the desktop's
    // screen saver is started through the power backend instead.
    std::optional<Place> screenSaverApplication =
        Place{Anchor::Verbatim, "/System/Library/CoreServices/ScreenSaverEngine.app"};
    // The XDG variables and PATH of the session, as the program found them at start.
    std::map<std::string, std::string> environment;

    // The related-file search, in order; the bundle itself always comes first.
    std::vector<RelatedSearchRow> relatedSearch = originalRelatedSearch();

    std::vector<KnownApplication> knownApplications = knownApplicationTable();

    // The tables of each layout (a default-made layout is the original one).
    static std::vector<RelatedSearchRow> originalRelatedSearch();
    static std::vector<RelatedSearchRow> freedesktopRelatedSearch();
    static std::vector<KnownApplication> knownApplicationTable();

    // The bundle layout: its places and its 25-step search.
    static SystemLayout original(std::string systemRoot = {});
    // The freedesktop layout with the given XDG variables (and PATH); missing or relative
    // values take their defaults.
    static SystemLayout freedesktop(std::map<std::string, std::string> environment = {});
    // The freedesktop layout with the variables of this process's environment and its user.
    static SystemLayout freedesktopFromProcessEnvironment();

    // The place as an absolute path; empty when it needs a home folder and `home` is empty or
    // not absolute (so nothing ever resolves to the root instead).
    std::string resolve(const Place& place, const std::string& home) const;

    // The XDG data folders in order ($XDG_DATA_DIRS, default "/usr/local/share:/usr/share"
    // below the system root).
    std::vector<std::string> dataDirectories() const;
    // The folder of the user's own applications: the bundle format's applications folder, or
    // $XDG_DATA_HOME/applications.
    std::string localApplicationsFolder(const std::string& home) const;
    // The folders of the system's applications: the system applications folder, or every
    // <data dir>/applications followed by the Flatpak export folders not already on the path.
    std::vector<std::string> systemApplicationFolders(const std::string& home) const;
    // Folders in the home where the user unpacks programs (AppImages, application folders):
    // ~/Applications, ~/.local/opt, ~/opt. Empty on the bundle format.
    std::vector<std::string> homeProgramFolders(const std::string& home) const;
    // privateVar resolved.
    std::string privateVarFolder() const { return resolve(privateVar, {}); }
    // excludedBundles resolved.
    std::vector<std::string> excludedApplications(const std::string& home) const;
    // The known application with this identifier, or null.
    const KnownApplication* knownApplication(const std::string& identifier) const;
    // The program's search path (PATH, else the usual system folders).
    std::vector<std::string> executableSearchPath() const;
};

} // namespace platform
