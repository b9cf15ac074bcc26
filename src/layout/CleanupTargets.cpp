#include "layout/CleanupTargets.h"

#include "base/PathText.h"

#include <utility>

namespace platform {

namespace {

using A = CleanupAction;

CleanupStep step(A action, std::string path, std::string text = {}) {
    CleanupStep s;
    s.action = action;
    s.path = std::move(path);
    s.text = std::move(text);
    return s;
}

// Builds a table whose paths rest on one base folder; with an unknown base every path step is
// left out.
class TableBuilder {
public:
    explicit TableBuilder(CleanupTable& table) : table_(table) {}

    TableBuilder& target(const std::string& cleaner, bool available = true) {
        table_.targets.push_back(CleanupTarget{cleaner, available, {}});
        return *this;
    }
    // A step on base + relative; nothing when base is empty.
    TableBuilder& on(const std::string& base, A action, const std::string& relative,
                     const std::string& text = {}) {
        if (!base.empty())
            table_.targets.back().steps.push_back(step(action, base + relative, text));
        return *this;
    }
    TableBuilder& add(CleanupStep s) {
        table_.targets.back().steps.push_back(std::move(s));
        return *this;
    }

private:
    CleanupTable& table_;
};

CleanupStep volumeStep(A action, std::string relative) {
    return step(action, std::move(relative));
}

CleanupStep profilesStep(const std::string& folder, std::vector<std::string> extensions) {
    CleanupStep s = step(A::Profiles, folder);
    s.list = std::move(extensions);
    s.commands = {"sqlite3 places.sqlite 'DELETE FROM moz_historyvisits;'",
                  "sqlite3 places.sqlite 'DELETE FROM moz_places WHERE id NOT IN (SELECT DISTINCT "
                  "fk FROM moz_bookmarks WHERE fk IS NOT NULL);'"};
    s.removals = {"cookies.sqlite", "formhistory.sqlite", "sessionstore.jsonlz4",
                  "favicons.sqlite"};
    return s;
}

// The Chrome profile files that hold history, cookies, icons, sessions and form data.
const std::vector<std::string>& chromeProfileFiles() {
    static const std::vector<std::string> files = {
        "History",          "History Provider Cache", "History-journal",
        "Cookies",          "Cookies-journal",        "Favicons",
        "Favicons-journal", "Current Tabs",           "Last Session",
        "Top Sites",        "Top Sites-journal",      "Web Data",
        "Web Data-journal"};
    return files;
}

// A place the cleaners may empty: never the root, the home folder itself or a folder above it.
std::string usablePlace(const std::string& path, const std::string& home) {
    const std::string place = standardizedPath(path);
    if (place.empty() || place.front() != '/' || isPathInside(home, place))
        return {};
    return place;
}

} // namespace

CleanupTarget CleanupTable::target(const std::string& cleaner) const {
    for (const auto& t : targets)
        if (t.cleaner == cleaner)
            return t;
    return CleanupTarget{cleaner, false, {}};
}

CleanupTable originalCleanupTable(const CleanupPlaces& places) {
    CleanupTable table;
    table.integrityStatusCommand = "csrutil status";
    table.consoleUserId = places.consoleUserId;
    const std::string& h = places.home;
    TableBuilder t(table);

    // Privacy.
    t.target("clearClipboard").add(step(A::CommandAnywhere, {}, "pbcopy < /dev/null"));
    t.target("clearDownloadHistory")
        .on(h, A::Command, "/Library/Preferences",
            "sqlite3 com.apple.LaunchServices.QuarantineEventsV* 'delete from LSQuarantineEvent'");
    t.target("clearSafariData");
    for (const char* name : {"History.db", "History.db-lock", "History.db-shm", "History.db-wal",
                             "RecentlyClosedTabs.plist"})
        t.on(h, A::Remove, std::string("/Library/Safari/") + name);
    t.on(h, A::Empty, "/Library/SafariSafeBrowsing")
        .on(h, A::Prefix, "/Library/Cookies", "Cookies.binarycookies")
        .on(h, A::Prefix, "/Library/Cookies", "com.apple.Safari.SearchHelper.binarycookies")
        .on(h, A::Contains, "/Library/Saved Application State", "com.apple.Safari.savedState")
        .on(h, A::Contains, "/Library/Caches", "com.apple.Safari");
    t.target("clearChromeData");
    for (const auto& name : chromeProfileFiles())
        t.on(h, A::Remove, "/Library/Application Support/Google/Chrome/Default/" + name);
    t.on(h, A::Remove, "/Library/Saved Application State/com.google.Chrome.savedState")
        .on(h, A::Remove, "/Library/Caches/Google/Chrome");
    t.target("clearFirefoxData");
    if (!h.empty())
        t.add(profilesStep(h + "/Library/Application Support/Firefox/Profiles/",
                           {"default", "default-release"}));
    t.on(h, A::Remove, "/Library/Saved Application State/org.mozilla.firefox.savedState")
        .on(h, A::Remove, "/Library/Caches/Mozilla/updates/Applications/Firefox");
    t.target("clearMailDownloads")
        .on(h, A::Empty, "/Library/Containers/com.apple.mail/Data/Library/Mail Downloads");
    const std::string recent = "/Library/Application Support/com.apple.sharedfilelist/"
                               "com.apple.LSSharedFileList.ApplicationRecentDocuments/";
    t.target("clearPreviewData")
        .on(h, A::Remove, recent + "com.apple.preview.sfl2")
        .on(h, A::Remove, "/Library/Preferences/com.apple.Preview.LSSharedFileList.plist")
        .on(h, A::Empty, "/Library/Containers/com.apple.Preview/Data/Library/Caches")
        .on(h, A::Empty, "/Library/Containers/com.apple.Preview/Data/Library/Logs")
        .on(h, A::Empty,
            "/Library/Containers/com.apple.Preview/Data/Library/Saved Application "
            "State/com.apple.Preview.savedState");
    t.target("clearQuickTimeData")
        .on(h, A::Remove, recent + "com.apple.quicktimeplayerx.sfl2")
        .on(h, A::Empty, "/Library/Containers/com.apple.QuickTimePlayerX/Data/Library/Caches")
        .on(h, A::Empty, "/Library/Containers/com.apple.QuickTimePlayerX/Data/Library/Logs")
        .on(h, A::Empty,
            "/Library/Containers/com.apple.QuickTimePlayerX/Data/Library/Saved Application "
            "State/com.apple.QuickTimePlayerX.savedState");

    // Disk space.
    t.target("cleanApplicationCaches").on(h, A::Empty, "/Library/Caches");
    t.target("cleanApplicationLogs").on(h, A::Empty, "/Library/Logs");
    t.target("cleanPartialDownloads");
    if (!h.empty()) {
        CleanupStep partial = step(A::Extensions, h + "/Downloads");
        partial.list = {"download"};
        t.add(std::move(partial));
    }
    t.target("cleanDownloadsFolder").on(h, A::Empty, "/Downloads");
    t.target("cleanXcodeDerivedData").on(h, A::Empty, "/Library/Developer/Xcode/DerivedData");
    t.target("cleanXcodeArchives").on(h, A::Empty, "/Library/Developer/Xcode/Archives");
    t.target("cleanXcodeProducts").on(h, A::Empty, "/Library/Developer/Xcode/Products");
    t.target("cleanXcodeDeviceLogs").on(h, A::Empty, "/Library/Developer/Xcode/iOS Device Logs");
    t.target("cleanCrashReporterFiles")
        .on(h, A::Empty, "/Library/Application Support/CrashReporter");
    t.target("cleanMailDownloads")
        .on(h, A::Empty, "/Library/Containers/com.apple.mail/Data/Library/Mail Downloads");
    t.target("cleanIOSSoftwareUpdates")
        .on(h, A::Empty, "/Library/iTunes/iPhone Software Updates")
        .on(h, A::Empty, "/Library/iTunes/iPad Software Updates")
        .on(h, A::Empty, "/Library/iTunes/iPod Software Updates");
    t.target("emptyTrash")
        .on(h, A::Empty, "/.Trash")
        .on(h, A::Empty, "/Library/Mobile Documents/com~apple~CloudDocs/.Trash");
    if (!h.empty())
        t.add(volumeStep(A::VolumeEmpty, ".Trashes/{uid}"));
    return table;
}

CleanupTable freedesktopCleanupTable(const CleanupPlaces& p) {
    CleanupTable table;
    table.consoleUserId = p.consoleUserId;
    TableBuilder t(table);

    t.target("clearClipboard").add(step(A::ClearClipboard, {}));
    t.target("clearDownloadHistory").on(p.dataHome, A::Remove, "/recently-used.xbel");
    t.target("clearSafariData", false);
    t.target("clearChromeData");
    for (const auto& name : chromeProfileFiles())
        t.on(p.configHome, A::Remove, "/google-chrome/Default/" + name);
    t.on(p.configHome, A::Remove, "/google-chrome/Default/Network/Cookies")
        .on(p.configHome, A::Remove, "/google-chrome/Default/Network/Cookies-journal")
        .on(p.configHome, A::Remove, "/google-chrome/Default/Sessions")
        .on(p.cacheHome, A::Remove, "/google-chrome");
    t.target("clearFirefoxData");
    if (!p.home.empty())
        t.add(profilesStep(p.home + "/.mozilla/firefox/",
                           {"default", "default-release", "default-esr"}));
    t.on(p.cacheHome, A::Remove, "/mozilla/firefox");
    t.target("clearMailDownloads", false);
    t.target("clearPreviewData", false);
    t.target("clearQuickTimeData", false);

    t.target("cleanApplicationCaches").on(p.cacheHome, A::Empty, "");
    t.target("cleanApplicationLogs", false);
    t.target("cleanPartialDownloads");
    if (!p.downloads.empty()) {
        CleanupStep partial = step(A::Extensions, p.downloads);
        partial.list = {"part", "crdownload", "partial", "download"};
        t.add(std::move(partial));
    }
    t.target("cleanDownloadsFolder").on(p.downloads, A::Empty, "");
    for (const char* name : {"cleanXcodeDerivedData", "cleanXcodeArchives", "cleanXcodeProducts",
                             "cleanXcodeDeviceLogs", "cleanCrashReporterFiles",
                             "cleanMailDownloads", "cleanIOSSoftwareUpdates"})
        t.target(name, false);
    // The freedesktop Trash: the home Trash, then each volume's per-user and shared Trash.
    t.target("emptyTrash")
        .on(p.dataHome, A::Empty, "/Trash/files")
        .on(p.dataHome, A::Empty, "/Trash/info")
        .on(p.dataHome, A::Empty, "/Trash/expunged")
        .on(p.dataHome, A::Remove, "/Trash/directorysizes");
    if (!p.home.empty()) {
        for (const char* trash : {".Trash-{uid}", ".Trash/{uid}"}) {
            for (const char* part : {"/files", "/info", "/expunged"})
                t.add(volumeStep(A::VolumeEmpty, std::string(trash) + part));
            t.add(volumeStep(A::VolumeRemove, std::string(trash) + "/directorysizes"));
        }
    }
    return table;
}

CleanupTable cleanupTable(const SystemLayout& layout, const std::string& home,
                          const std::string& consoleUserId) {
    CleanupPlaces places;
    places.consoleUserId = consoleUserId;
    const std::string h = standardizedPath(home);
    if (h.empty() || h.front() != '/' || h == "/")
        return layout.kind == SystemLayout::Kind::Freedesktop ? freedesktopCleanupTable(places)
                                                              : originalCleanupTable(places);
    places.home = h;
    if (layout.kind != SystemLayout::Kind::Freedesktop)
        return originalCleanupTable(places);
    places.cacheHome = usablePlace(layout.resolve({Anchor::CacheHome, ""}, h), h);
    places.configHome = usablePlace(layout.resolve({Anchor::ConfigHome, ""}, h), h);
    places.dataHome = usablePlace(layout.resolve({Anchor::DataHome, ""}, h), h);
    places.downloads = usablePlace(layout.resolve({Anchor::Downloads, ""}, h), h);
    return freedesktopCleanupTable(places);
}

} // namespace platform
