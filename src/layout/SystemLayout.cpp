#include "layout/SystemLayout.h"
#include "base/PathText.h"

#include "base/PlainFile.h"

#include <algorithm>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

RelatedSearchRow row(RelatedScan scan, Place folder, bool firstMatchOnly = false,
                     std::vector<std::string> notLookedInto = {}) {
    return {scan, std::move(folder), firstMatchOnly, std::move(notLookedInto)};
}

} // namespace

std::vector<KnownApplication> SystemLayout::knownApplicationTable() {
    return {
        {"org.mozilla.firefox",
         {"Firefox.app"},
         {"firefox.desktop", "firefox-esr.desktop", "org.mozilla.firefox.desktop"},
         {"firefox", "firefox-esr", "firefox-bin"}},
        {"com.google.Chrome",
         {"Google Chrome.app"},
         {"google-chrome.desktop", "com.google.Chrome.desktop"},
         {"/opt/google/chrome/chrome", "google-chrome"}},
    };
}

std::vector<RelatedSearchRow> SystemLayout::originalRelatedSearch() {
    using S = RelatedScan;
    const auto home = [](const char* path) {
        return Place{Anchor::Home, path};
    };
    const auto system = [](const char* path) {
        return Place{Anchor::System, path};
    };
    return {
        row(S::InstallReceipts, system("/private/var/db/receipts/")),
        row(S::Folder, home("/Library/Preferences")),
        row(S::Folder, home("/Library/Preferences/ByHost")),
        row(S::Folder, home("/Library/Application Support/com.apple.sharedfilelist")),
        row(S::Folder, home("/Library/Cookies")),
        row(S::Folder, home("/Library/Application Support/com.apple.sharedfilelist/"
                            "com.apple.LSSharedFileList.ApplicationRecentDocuments")),
        row(S::Folder, home("/Library/Logs/DiagnosticReports")),
        row(S::LibraryFolder, home("/Library")),
        row(S::Folder, home("/Library/WebKit")),
        row(S::Folder, home("/Library/Containers")),
        row(S::Folder, system("/Library/Logs/DiagnosticReports")),
        row(S::TwoLevels, home("/Library/Application Support"), true),
        row(S::TemporaryItemFolders, system("/private/var/folders/")),
        row(S::TwoLevels, system("/private/var/db/BootCaches"), true),
        row(S::HomeDotEntries, home("")),
        row(S::Folder, home("/Library/Application Scripts")),
        row(S::TwoLevels, home("/Library/Caches"), true),
        row(S::TwoLevels, home("/Library/Caches/CloudKit"), true),
        row(S::Folder, home("/Library/Caches/com.apple.nsurlsessiond/Downloads")),
        row(S::Folder, home("/Library/Caches/com.apple.helpd/Generated")),
        row(S::Folder, home("/Library/Saved Application State")),
        row(S::Folder, home("/Library/Application Support/CloudDocs/session/containers")),
        row(S::Folder, home("/Library/LaunchAgents")),
        row(S::Folder, home("/Library/Group Containers")),
        row(S::TwoLevels, home("/.config"), false),
    };
}

std::vector<RelatedSearchRow> SystemLayout::freedesktopRelatedSearch() {
    using S = RelatedScan;
    return {
        row(S::LaunchedProgram, {Anchor::Home, ""}),
        row(S::Folder, {Anchor::DataHome, "/applications"}),
        row(S::Folder, {Anchor::ConfigHome, "/autostart"}),
        // autostart entries were listed by the row above.
        row(S::TwoLevels, {Anchor::ConfigHome, ""}, false, {"autostart"}),
        // The user's own entries were listed by the second row.
        row(S::TwoLevels, {Anchor::DataHome, ""}, true, {"applications"}),
        row(S::TwoLevels, {Anchor::CacheHome, ""}, true),
        row(S::Folder, {Anchor::StateHome, ""}),
        row(S::Folder, {Anchor::Home, "/.var/app"}),
        row(S::Folder, {Anchor::ConfigHome, "/systemd/user"}),
        // Enabling a user unit leaves a link to it here.
        row(S::Folder, {Anchor::ConfigHome, "/systemd/user/default.target.wants"}),
        row(S::Folder, {Anchor::DataHome, "/dbus-1/services"}),
        row(S::Folder, {Anchor::DataHome, "/mime/packages"}),
        row(S::IconThemeFolders, {Anchor::DataHome, "/icons/hicolor"}),
        row(S::HomeDotEntries, {Anchor::Home, ""}),
        row(S::OwnedEntries, {Anchor::System, "/tmp"}),
        row(S::OwnedEntries, {Anchor::System, "/var/tmp"}),
    };
}

namespace {

// "$HOME/Downloads" or "/abs/path" from user-dirs.dirs; other forms are not the file's.
std::string userDirectory(const std::string& configHome, const std::string& home,
                          const std::string& key) {
    if (configHome.empty())
        return {};
    auto text = readPlainFile(configHome + "/user-dirs.dirs", 64 * 1024);
    if (!text)
        return {};
    std::size_t start = 0;
    std::string found;
    while (start < text->size()) {
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos)
            end = text->size();
        std::string line = text->substr(start, end - start);
        start = end + 1;
        if (!line.starts_with(key + "=\"") || line.size() < key.size() + 3 || line.back() != '"')
            continue;
        std::string value = line.substr(key.size() + 2, line.size() - key.size() - 3);
        if (value.find('\\') != std::string::npos || value.find("/../") != std::string::npos)
            continue;
        if (value.starts_with("$HOME/"))
            found = home + value.substr(5);
        else if (value.starts_with("/"))
            found = value;
    }
    // The home folder itself is what xdg-user-dirs writes for a disabled folder.
    if (withoutTrailingSlashes(found) == withoutTrailingSlashes(home))
        return {};
    return found;
}

} // namespace

SystemLayout SystemLayout::original(std::string systemRoot) {
    SystemLayout layout;
    layout.systemRoot = std::move(systemRoot);
    return layout;
}

SystemLayout SystemLayout::freedesktop(std::map<std::string, std::string> environment) {
    SystemLayout layout;
    layout.kind = Kind::Freedesktop;
    layout.applicationFormat = ApplicationFormat::DesktopEntries;
    // This desktop rates programs in its software centre, which opens appstream addresses.
    layout.ratingPage = RatingPage::SoftwareCentre;
    layout.applicationsFolder.clear();
    layout.systemApplicationsFolder.clear();
    // The program's own entry is not offered for removal by itself.
    layout.excludedBundles = {{Anchor::DataHome, "/applications/tolvane.desktop"},
                              {Anchor::DataHome, "/applications/com.drevalo.Tolvane.desktop"}};
    // What the search reads outside the home lies below /var and /tmp.
    layout.privateVar = {Anchor::System, "/var"};
    layout.screenSaverApplication.reset();
    layout.environment = std::move(environment);
    layout.relatedSearch = freedesktopRelatedSearch();
    return layout;
}

SystemLayout SystemLayout::freedesktopFromProcessEnvironment() {
    std::map<std::string, std::string> environment;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_DATA_DIRS", "PATH"})
        if (const char* value = std::getenv(name))
            environment.emplace(name, value);
    SystemLayout layout = freedesktop(std::move(environment));
    // Callers that want one applications folder (the folder grants) get the user's own.
    passwd record{};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &record, buffer, sizeof buffer, &found) == 0 && found &&
        found->pw_dir)
        layout.applicationsFolder = layout.localApplicationsFolder(found->pw_dir);
    return layout;
}

std::string SystemLayout::resolve(const Place& place, const std::string& home) const {
    const auto xdg = [&](const char* variable, const char* fallback) -> std::string {
        if (auto found = environment.find(variable); found != environment.end())
            if (!found->second.empty() && found->second.front() == '/')
                return withoutTrailingSlashes(found->second) + place.path;
        if (!isUsableHome(home))
            return {};
        return home + fallback + place.path;
    };
    switch (place.anchor) {
    case Anchor::Verbatim:
        return place.path;
    case Anchor::System: {
        std::string root = systemRoot;
        while (!root.empty() && root.back() == '/')
            root.pop_back();
        return root + place.path;
    }
    case Anchor::Home:
        return isUsableHome(home) ? home + place.path : std::string();
    case Anchor::DataHome:
        return xdg("XDG_DATA_HOME", "/.local/share");
    case Anchor::ConfigHome:
        return xdg("XDG_CONFIG_HOME", "/.config");
    case Anchor::CacheHome:
        return xdg("XDG_CACHE_HOME", "/.cache");
    case Anchor::StateHome:
        return xdg("XDG_STATE_HOME", "/.local/state");
    case Anchor::Downloads: {
        if (!isUsableHome(home))
            return {};
        std::string folder =
            userDirectory(resolve({Anchor::ConfigHome, ""}, home), home, "XDG_DOWNLOAD_DIR");
        return (folder.empty() ? home + "/Downloads" : folder) + place.path;
    }
    }
    return {};
}

std::vector<std::string> SystemLayout::dataDirectories() const {
    std::vector<std::string> folders;
    auto found = environment.find("XDG_DATA_DIRS");
    if (found != environment.end()) {
        const std::string& list = found->second;
        std::size_t start = 0;
        while (start <= list.size()) {
            std::size_t end = list.find(':', start);
            if (end == std::string::npos)
                end = list.size();
            std::string folder = withoutTrailingSlashes(list.substr(start, end - start));
            // Relative entries are invalid and ignored.
            if (!folder.empty() && folder.front() == '/' &&
                std::find(folders.begin(), folders.end(), folder) == folders.end())
                folders.push_back(folder);
            start = end + 1;
        }
    }
    if (folders.empty())
        for (const char* folder : {"/usr/local/share", "/usr/share"})
            folders.push_back(resolve({Anchor::System, folder}, {}));
    return folders;
}

std::string SystemLayout::localApplicationsFolder(const std::string& home) const {
    if (applicationFormat == ApplicationFormat::Bundles)
        return applicationsFolder;
    return resolve({Anchor::DataHome, "/applications"}, home);
}

std::vector<std::string> SystemLayout::systemApplicationFolders(const std::string& home) const {
    if (applicationFormat == ApplicationFormat::Bundles)
        return {resolve({Anchor::System, systemApplicationsFolder}, home)};
    std::vector<std::string> folders;
    for (const auto& data : dataDirectories())
        folders.push_back(data + "/applications");
    for (const std::string& exports :
         {resolve({Anchor::DataHome, "/flatpak/exports/share/applications"}, home),
          resolve({Anchor::System, "/var/lib/flatpak/exports/share/applications"}, home)})
        if (!exports.empty() && std::find(folders.begin(), folders.end(), exports) == folders.end())
            folders.push_back(exports);
    return folders;
}

std::vector<std::string> SystemLayout::homeProgramFolders(const std::string& home) const {
    if (applicationFormat == ApplicationFormat::Bundles || !isUsableHome(home))
        return {};
    const std::string base = withoutTrailingSlashes(home);
    return {base + "/Applications", base + "/.local/opt", base + "/opt"};
}

std::vector<std::string> SystemLayout::excludedApplications(const std::string& home) const {
    std::vector<std::string> paths;
    for (const auto& place : excludedBundles)
        if (std::string path = resolve(place, home); !path.empty())
            paths.push_back(std::move(path));
    return paths;
}

const KnownApplication* SystemLayout::knownApplication(const std::string& identifier) const {
    for (const auto& known : knownApplications)
        if (known.identifier == identifier)
            return &known;
    return nullptr;
}

std::vector<std::string> SystemLayout::executableSearchPath() const {
    std::vector<std::string> folders;
    auto found = environment.find("PATH");
    std::string list =
        found != environment.end() ? found->second : std::string("/usr/local/bin:/usr/bin:/bin");
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string folder = withoutTrailingSlashes(list.substr(start, end - start));
        if (!folder.empty() && folder.front() == '/')
            folders.push_back(folder);
        start = end + 1;
    }
    return folders;
}

} // namespace platform
