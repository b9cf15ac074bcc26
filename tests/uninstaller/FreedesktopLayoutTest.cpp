#include "cleanup/DVDiskUtility.h"
#include "layout/ApplicationEntries.h"
#include "support/ScopedEnvironment.h"
#include "uninstaller/DVApplications.h"
#include "uninstaller/DVRelatedFiles.h"
#include "uninstaller/FreedesktopHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::ScopedEnvironment;

std::vector<std::string> relative(const std::vector<platform::Url>& urls, const std::string& base) {
    std::vector<std::string> out;
    for (const auto& url : urls)
        out.push_back(url.path().starts_with(base + "/") ? url.path().substr(base.size() + 1)
                                                         : url.path());
    return out;
}

struct Locale {
    ScopedEnvironment all{"LC_ALL", nullptr}, messages{"LC_MESSAGES", nullptr},
        language{"LANGUAGE", nullptr};
    ScopedEnvironment lang;
    explicit Locale(const char* value) : lang("LANG", value) {}
};

struct Application {
    std::string label;
    std::string entry; // below the home
    std::string title;
    std::optional<std::string> identifier;
    std::optional<std::string> displayName, bundleName, executableName;
    std::vector<std::string> related; // below the temporary folder, in order
};

const std::vector<Application>& applications() {
    static const std::vector<Application> table = {
        {"AppImage with an integration entry",
         std::string(".local/share/applications/") + FreedesktopHome::kObsidianEntryName,
         "Obsidian",
         std::nullopt,
         "Obsidian",
         "appimagekit_0f3c9a2e-Obsidian",
         "Obsidian-1.5.3.AppImage",
         {std::string("home/.local/share/applications/") + FreedesktopHome::kObsidianEntryName,
          "home/Applications/Obsidian-1.5.3.AppImage", "home/.config/obsidian",
          "home/.cache/obsidian",
          "home/.local/share/icons/hicolor/256x256/apps/appimagekit_0f3c9a2e_obsidian.png"}},
        {"application folder in ~/.local/opt",
         ".local/share/applications/foo.desktop",
         "Foo",
         std::nullopt,
         "Foo",
         "foo",
         "foo",
         {"home/.local/share/applications/foo.desktop", "home/.local/opt/Foo", "home/.config/Foo",
          "home/.local/share/Foo", "home/.config/systemd/user/foo.service",
          "home/.config/systemd/user/default.target.wants/foo.service",
          "system/tmp/foo-1000.lock"}},
        {"reverse-DNS entry started through PATH",
         ".local/share/applications/org.example.Paint.desktop",
         "Paint",
         "org.example.Paint",
         "Paint",
         "org.example.Paint",
         "paint",
         {"home/.local/share/applications/org.example.Paint.desktop", "home/.local/bin/paint",
          "home/.config/autostart/org.example.Paint.desktop", "home/.local/state/paint",
          "home/.var/app/org.example.Paint",
          "home/.local/share/dbus-1/services/org.example.Paint.service",
          "home/.local/share/mime/packages/org.example.Paint.xml"}},
    };
    return table;
}

TEST(FreedesktopLayout, EachUserApplicationHasItsRowNamesIdentifierAndRelatedFiles) {
    Locale locale("C");
    FreedesktopHome fixture;
    DVApplications catalogue;
    auto& disk = DVDiskUtility::shared();
    for (const auto& app : applications()) {
        SCOPED_TRACE(app.label);
        const std::string entry = fixture.home + "/" + app.entry;
        const auto found =
            std::find(catalogue.applicationsSorted.begin(), catalogue.applicationsSorted.end(),
                      platform::Url::fileURLWithPath(entry));
        ASSERT_NE(found, catalogue.applicationsSorted.end());
        EXPECT_EQ(disk.applicationDisplayName(*found), app.title);
        EXPECT_EQ(disk.bundleIdentifierForApplication(entry), app.identifier);
        EXPECT_EQ(disk.infoPlistDisplayName(entry), app.displayName);
        EXPECT_EQ(disk.infoPlistBundleName(entry), app.bundleName);
        EXPECT_EQ(disk.infoPlistExecutable(entry), app.executableName);
        EXPECT_EQ(disk.localizedDisplayName(entry), app.displayName);
        EXPECT_EQ(relative(findRelatedFiles(entry), fixture.env.dir.path()), app.related);
    }
}

TEST(FreedesktopLayout, KeysOfAReverseDnsEntryFollowTheIdentifier) {
    Locale locale("C");
    FreedesktopHome fixture;
    const RelatedNameKeys keys = makeRelatedNameKeys(fixture.paintEntry);
    EXPECT_EQ(keys.names, (std::vector<std::string>{"Paint", "org.example.Paint", "paint", "Paint",
                                                    "org.example.Paint"}));
    EXPECT_EQ(keys.companyPrefix, "org.example");
    EXPECT_EQ(keys.identifierTail, (std::vector<std::string>{"Paint"}));
}

TEST(FreedesktopLayout, CatalogueOffersOnlyWhatTheUserInstalledInTheHome) {
    Locale locale("C");
    FreedesktopHome fixture;
    const std::string& H = fixture.home;
    fixture.executable("home/Applications/Tool-2.0-x86_64.AppImage");
    fixture.executable("home/Applications/.Hidden.AppImage");
    fixture.executable("home/Applications/notes.txt");
    testing_support::writeDesktopEntry(fixture.env.dir,
                                       "system/usr/share/applications/org.gnome.Gedit.desktop",
                                       "Name=Text Editor\nExec=/usr/bin/gedit %U\n");
    fixture.entry("system-foo.desktop", "Name=System Foo\nExec=/usr/bin/foo\n");
    fixture.entry("org.example.Flat.desktop",
                  "Name=Flat\nExec=/usr/bin/flatpak run --command=flat org.example.Flat\n"
                  "X-Flatpak=org.example.Flat\n");
    fixture.entry("flat-home.desktop", "Name=Flat In Home\nExec=" + H +
                                           "/.local/opt/Foo/foo\nX-Flatpak=org.example.F\n");
    fixture.entry("hidden-helper.desktop", "Name=Helper\nExec=" + H +
                                               "/.local/opt/Foo/foo\n"
                                               "NoDisplay=true\n");
    fixture.entry("deleted.desktop", "Name=Deleted\nExec=" + H +
                                         "/.local/opt/Foo/foo\n"
                                         "Hidden=true\n");
    fixture.entry("site.desktop", "Name=Site\nURL=https://example.org\n", "Link");
    fixture.entry("relative.desktop", "Name=Relative\nExec=./foo\n");
    fixture.entry("dotdot.desktop", "Name=Escape\nExec=" + H + "/../../usr/bin/foo\n");
    fixture.entry("kde/sub.desktop", "Name=Nested\nExec=" + H + "/.local/opt/Foo/foo\n");

    DVApplications catalogue;
    EXPECT_EQ(
        relative(catalogue.applicationsSorted, H),
        (std::vector<std::string>{
            ".local/share/applications/foo.desktop", ".local/share/applications/kde/sub.desktop",
            std::string(".local/share/applications/") + FreedesktopHome::kObsidianEntryName,
            ".local/share/applications/org.example.Paint.desktop",
            "Applications/Tool-2.0-x86_64.AppImage"}));
    const auto tool = catalogue.applicationsSorted.back();
    EXPECT_EQ(DVDiskUtility::shared().applicationDisplayName(tool), "Tool-2.0-x86_64");
    EXPECT_EQ(relative(findRelatedFiles(tool.path()), H),
              (std::vector<std::string>{"Applications/Tool-2.0-x86_64.AppImage"}));

    // A program outside the home folder is never an item of the search.
    const std::string system = H + "/.local/share/applications/system-foo.desktop";
    EXPECT_FALSE(launchedProgramItem(system, H));
    EXPECT_EQ(findRelatedFiles(system).front().path(), system);
    for (const auto& url : findRelatedFiles(system))
        EXPECT_TRUE(url.path().starts_with(fixture.env.dir.path())) << url.path();
    EXPECT_FALSE(launchedProgramItem(H + "/.local/share/applications/dotdot.desktop", H));

    // What the catalogue does not offer is the system's, for the clipboard's list.
    const auto systemList = [&] {
        std::vector<std::string> names =
            relative(platform::systemApplications(fixture.env.platform->locations, H),
                     fixture.env.dir.path());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::string U = "home/.local/share/applications/";
    EXPECT_EQ(systemList(),
              (std::vector<std::string>{U + "dotdot.desktop", U + "flat-home.desktop",
                                        U + "org.example.Flat.desktop", U + "relative.desktop",
                                        U + "system-foo.desktop",
                                        "system/usr/share/applications/org.gnome.Gedit.desktop"}));
    // The user's copy of a system entry stands for it; a hidden copy hides it.
    fixture.entry("org.gnome.Gedit.desktop", "Name=My Editor\n"
                                             "Exec=/usr/bin/gedit -s\n");
    auto names = systemList();
    EXPECT_NE(std::find(names.begin(), names.end(), U + "org.gnome.Gedit.desktop"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(),
                        "system/usr/share/applications/org.gnome.Gedit.desktop"),
              names.end());
    fixture.entry("org.gnome.Gedit.desktop", "Name=Editor\nExec=/usr/bin/gedit\nHidden=true\n");
    names = systemList();
    EXPECT_EQ(names.size(), 5u);
    EXPECT_EQ(std::find_if(names.begin(), names.end(),
                           [](const std::string& n) { return n.ends_with("Gedit.desktop"); }),
              names.end());
}

TEST(FreedesktopLayout, LocalisedNamesFollowTheUserLanguage) {
    struct Case {
        const char* lang;
        const char* paintTitle;
        std::vector<std::string> order;
    };
    const std::vector<Case> cases = {
        {"C", "Paint", {"Foo", "Obsidian", "Paint"}},
        {"de_DE.UTF-8", "Malen", {"Foo", "Malen", "Obsidian"}},
        {"de_AT@euro", "Malen", {"Foo", "Malen", "Obsidian"}},
        {"fr_FR.UTF-8", "Paint", {"Foo", "Obsidian", "Paint"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        Locale locale(c.lang);
        FreedesktopHome fixture;
        DVApplications catalogue;
        std::vector<std::string> titles;
        for (const auto& url : catalogue.applicationsSorted)
            titles.push_back(DVDiskUtility::shared().applicationDisplayName(url));
        EXPECT_EQ(titles, c.order);
        EXPECT_EQ(DVDiskUtility::shared().localizedDisplayName(fixture.paintEntry), c.paintTitle);
        // The localised name is one of the match keys.
        EXPECT_EQ(makeRelatedNameKeys(fixture.paintEntry).names.front(), c.paintTitle);
    }
}

TEST(FreedesktopLayout, MalformedEntriesAreSkippedWithoutHanging) {
    Locale locale("C");
    FreedesktopHome fixture;
    const std::string program = "Exec=" + fixture.home + "/.local/opt/Foo/foo\n";
    const auto write = [&](const std::string& name, const std::string& text) {
        fixture.env.dir.writeFile("home/.local/share/applications/" + name, text);
    };
    write("no-group.desktop", "Type=Application\nName=No Group\n" + program);
    write("other-group.desktop", "[Desktop Action new]\nType=Application\nName=X\n" + program);
    const char junk[] = "\x7f"
                        "ELF\x02\x01\x01\0\0\0\xff\xfe";
    write("junk.desktop", std::string(junk, sizeof junk - 1));
    const char nul[] = "[Desktop Entry]\nType=Application\nName=N\0ul\n";
    write("nul.desktop", std::string(nul, sizeof nul - 1) + program);
    write("long-line.desktop", "[Desktop Entry]\nType=Application\nName=" +
                                   std::string(1024 * 1024, 'a') + "\n" + program);
    write("bad-utf8.desktop", "[Desktop Entry]\nType=Application\nName=Caf\xc3\n" + program);
    write("overlong.desktop", "[Desktop Entry]\nType=Application\nName=\xc0\xaf\n" + program);
    write("no-equals.desktop", "[Desktop Entry]\nType=Application\nName\n" + program);
    write("open-quote.desktop", "[Desktop Entry]\nType=Application\nName=Quote\nExec=\"" +
                                    fixture.home + "/.local/opt/Foo/foo\n");
    const std::string fifo = fixture.applications + "/fifo.desktop";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fixture.env.dir.makeDir("home/.local/share/applications/folder.desktop");

    DVApplications catalogue;
    std::vector<std::string> titles;
    for (const auto& url : catalogue.applicationsSorted)
        titles.push_back(DVDiskUtility::shared().applicationDisplayName(url));
    EXPECT_EQ(titles, (std::vector<std::string>{"Foo", "Obsidian", "Paint"}));
    for (const std::string name : {"junk.desktop", "fifo.desktop", "long-line.desktop"}) {
        const std::string path = fixture.applications + "/" + name;
        EXPECT_FALSE(DVDiskUtility::shared().infoPlistDisplayName(path)) << name;
        EXPECT_EQ(findRelatedFiles(path).size(), 1u) << name;
    }
}

TEST(FreedesktopLayout, UnknownHomeSkipsEveryHomeRow) {
    Locale locale("C");
    FreedesktopHome fixture;
    const std::string entry = fixture.fooEntry;
    fixture.env.userDatabase.home.reset();
    // Only the shared folders are read; nothing is looked for at the root instead.
    EXPECT_EQ(relative(findRelatedFiles(entry), fixture.env.dir.path()),
              (std::vector<std::string>{"home/.local/share/applications/foo.desktop",
                                        "system/tmp/foo-1000.lock"}));
    DVApplications catalogue;
    EXPECT_TRUE(catalogue.applicationsSorted.empty());
}

TEST(FreedesktopLayout, BrowserPresenceByEntryInEitherFolder) {
    struct Case {
        std::string label;
        std::string entryPath; // below the temporary folder; empty for none
        bool firefox, chrome;
    };
    const std::vector<Case> cases = {
        {"none", "", false, false},
        {"Debian's Firefox ESR", "system/usr/share/applications/firefox-esr.desktop", true, false},
        {"Flatpak Firefox",
         "system/var/lib/flatpak/exports/share/applications/"
         "org.mozilla.firefox.desktop",
         true, false},
        {"user's Firefox", "home/.local/share/applications/firefox.desktop", true, false},
        {"Chrome package", "system/usr/share/applications/google-chrome.desktop", false, true},
        {"Chrome as a user Flatpak",
         "home/.local/share/flatpak/exports/share/applications/"
         "com.google.Chrome.desktop",
         false, true},
        {"a look-alike", "system/usr/share/applications/firefox-nightly.desktop", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FreedesktopHome fixture;
        if (!c.entryPath.empty())
            testing_support::writeDesktopEntry(fixture.env.dir, c.entryPath, "Name=B\n");
        const auto& layout = fixture.env.platform->locations;
        EXPECT_EQ(
            platform::isKnownApplicationInstalled(layout, "org.mozilla.firefox", fixture.home),
            c.firefox);
        EXPECT_EQ(platform::isKnownApplicationInstalled(layout, "com.google.Chrome", fixture.home),
                  c.chrome);
    }
}

TEST(FreedesktopLayout, OriginalLayoutFindsBrowsersByBundleName) {
    testing_support::TestPlatform env;
    const auto& layout = env.platform->locations;
    EXPECT_FALSE(platform::isKnownApplicationInstalled(layout, "org.mozilla.firefox", env.home));
    env.dir.makeDir("Applications/Internet/Firefox.app");
    env.dir.makeDir("Applications/Google Chrome.app/Contents/Firefox.app");
    EXPECT_TRUE(platform::isKnownApplicationInstalled(layout, "org.mozilla.firefox", env.home));
    EXPECT_TRUE(platform::isKnownApplicationInstalled(layout, "com.google.Chrome", env.home));
    EXPECT_FALSE(platform::isKnownApplicationInstalled(layout, "com.apple.Safari", env.home));
}

} // namespace

namespace {

TEST(FreedesktopLayout, TheLaunchedProgramIsAnItemOnlyInsideTheHome) {
    struct Case {
        std::string label;
        std::string exec;                // "@" stands for the home folder
        std::optional<std::string> item; // below the home
        bool isFolder = false;
    };
    const std::vector<Case> cases = {
        {"AppImage", "@/Applications/Tool.AppImage", "Applications/Tool.AppImage"},
        {"unpacked in ~/.local/opt", "@/.local/opt/Foo/bin/foo", ".local/opt/Foo", true},
        {"unpacked in ~/opt", "@/opt/Bar/bar", "opt/Bar", true},
        {"unpacked in ~/Applications", "@/Applications/Baz/baz", "Applications/Baz", true},
        {"a link, as itself", "@/.local/bin/linked", ".local/bin/linked"},
        {"a linked application folder, as the link", "@/.local/opt/Ext/ext", ".local/opt/Ext"},
        {"system program", "/usr/bin/foo", std::nullopt},
        {"missing program", "@/.local/bin/gone", std::nullopt},
        {"a way out of the home", "@/../other/foo", std::nullopt},
        {"the home itself", "@", std::nullopt},
        {"a program folder itself", "@/.local/opt", std::nullopt},
        {"a folder of the home", "@/.config", std::nullopt},
    };
    Locale locale("C");
    FreedesktopHome fixture;
    const std::string& H = fixture.home;
    fixture.executable("home/Applications/Tool.AppImage");
    fixture.executable("home/.local/opt/Foo/bin/foo");
    fixture.executable("home/opt/Bar/bar");
    fixture.executable("home/Applications/Baz/baz");
    fixture.env.dir.makeSymlink("home/.local/bin/linked", "/bin/sleep");
    const std::string outside = fixture.env.dir.makeDir("outside/Ext");
    fixture.executable("outside/Ext/ext");
    fixture.env.dir.makeSymlink("home/.local/opt/Ext", outside);
    fixture.env.dir.makeDir("home/.config");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string exec = c.exec;
        if (auto at = exec.find('@'); at != std::string::npos)
            exec.replace(at, 1, H);
        const std::string entry = fixture.entry("case.desktop", "Name=Case\nExec=" + exec + "\n");
        const auto item = launchedProgramItem(entry, H);
        ASSERT_EQ(item.has_value(), c.item.has_value());
        if (item) {
            EXPECT_EQ(item->path(), H + "/" + *c.item);
            EXPECT_EQ(item->hasDirectoryPath(), c.isFolder);
        }
        // The search lists it right after the entry.
        const auto found = findRelatedFiles(entry);
        if (item) {
            ASSERT_GE(found.size(), 2u);
            EXPECT_EQ(found[1], *item);
        }
    }
}

// Any program can write a desktop entry: what its Exec names must never make one of the user's
// own files an item to remove. Only the entry's own program, installed as a program, is one.
TEST(FreedesktopLayout, AnEntryNeverOffersAFileItDoesNotItselfInstallAsItsProgram) {
    struct Case {
        std::string label;
        std::string exec;                // "@" stands for the home folder
        std::optional<std::string> item; // below the home
    };
    const std::vector<Case> cases = {
        {"a key named directly", "@/.ssh/id_ed25519", std::nullopt},
        {"a document named directly", "@/Documents/report.odt %U", std::nullopt},
        {"a key through env", "env @/.ssh/id_ed25519", std::nullopt},
        {"a key through env with settings", "env A=1 @/.ssh/id_ed25519", std::nullopt},
        {"a program through env with options", "env -S @/.local/bin/viewer", std::nullopt},
        {"a key through sh -c", "sh -c \"cat @/.ssh/id_ed25519\"", std::nullopt},
        {"a key through a home shell", "@/.local/bin/viewer -c @/.ssh/id_ed25519",
         ".local/bin/viewer"},
        {"a script through an interpreter", "python3 @/.local/bin/tool.py", std::nullopt},
        {"a document as an argument", "/usr/bin/xdg-open @/Documents/report.odt", std::nullopt},
        {"a not executable file in ~/.local/bin", "@/.local/bin/tool.py", std::nullopt},
        {"an executable in a folder of documents", "@/Documents/run.sh", std::nullopt},
        {"an executable below ~/.local/bin", "@/.local/bin/deep/run", std::nullopt},
        {"a link in ~/.local/bin to a key", "@/.local/bin/key", std::nullopt},
        {"a program through env with settings", "env A=1 B=2 @/.local/bin/viewer",
         ".local/bin/viewer"},
        {"an AppImage elsewhere in the home", "@/Downloads/Tool.AppImage",
         "Downloads/Tool.AppImage"},
    };
    Locale locale("C");
    FreedesktopHome fixture;
    const std::string& H = fixture.home;
    const std::string key = fixture.env.dir.writeFile("home/.ssh/id_ed25519", "secret");
    fixture.env.dir.writeFile("home/Documents/report.odt", "report");
    fixture.env.dir.writeFile("home/.local/bin/tool.py", "print(1)");
    fixture.executable("home/.local/bin/viewer");
    fixture.executable("home/Documents/run.sh");
    fixture.executable("home/.local/bin/deep/run");
    fixture.executable("home/Downloads/Tool.AppImage");
    fixture.env.dir.makeSymlink("home/.local/bin/key", key);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string exec = c.exec;
        for (auto at = exec.find('@'); at != std::string::npos; at = exec.find('@', at))
            exec.replace(at, 1, H);
        const std::string entry = fixture.entry("case.desktop", "Name=Case\nExec=" + exec + "\n");
        const auto item = launchedProgramItem(entry, H);
        ASSERT_EQ(item.has_value(), c.item.has_value()) << (item ? item->path() : "");
        if (item) {
            EXPECT_EQ(item->path(), H + "/" + *c.item);
        }
        for (const auto& url : findRelatedFiles(entry)) {
            for (const std::string& mine :
                 {key, H + "/Documents/report.odt", H + "/.local/bin/tool.py"}) {
                EXPECT_NE(url.path(), mine);
            }
        }
    }
}

} // namespace

namespace {

TEST(FreedesktopLayout, SharedTemporaryFoldersGiveOnlyTheUsersOwnEntries) {
    Locale locale("C");
    FreedesktopHome fixture;
    const std::string theirs = fixture.env.dir.writeFile("system/var/tmp/foo-other", "");
    const std::string mine = fixture.env.dir.writeFile("system/var/tmp/foo-mine", "");
    if (::getuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    ASSERT_EQ(::lchown(theirs.c_str(), 54321, 54321), 0);
    const auto found = findRelatedFiles(fixture.fooEntry);
    EXPECT_NE(std::find(found.begin(), found.end(), platform::Url::fileURLWithPath(mine)),
              found.end());
    EXPECT_EQ(std::find(found.begin(), found.end(), platform::Url::fileURLWithPath(theirs)),
              found.end());
}

} // namespace

namespace {

// Sets a folder's modification time to `secondsAgo` before now.
void dateFolder(const std::string& folder, long secondsAgo) {
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= secondsAgo;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0) << folder;
}

// Rewrites an entry's file in place: the folder holding it does not change.
void rewriteInPlace(const std::string& path, const std::string& name) {
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr) << path;
    std::fprintf(file, "[Desktop Entry]\nType=Application\nName=%s\nExec=/usr/bin/tool\n",
                 name.c_str());
    std::fclose(file);
}

} // namespace

// What is kept of the application folders answers as a fresh reading would, through the folder
// changing, a change within its last moments, and the folder settling again.
TEST(FreedesktopLayout, KeptReadingsAnswerAsAFreshReadingWould) {
    Locale locale("C");
    FreedesktopHome fixture;
    const std::string& H = fixture.home;
    const auto& layout = fixture.env.platform->locations;
    const std::string tool = fixture.entry("tool.desktop", "Name=Tool\nExec=/usr/bin/tool\n");
    const std::string other = H + "/.local/share/applications/other.desktop";
    const auto named = [&](const std::string& path) -> std::string {
        const auto described = platform::keptDesktopApplication(layout, path, H);
        return described && described->displayName ? *described->displayName : "(none)";
    };
    const auto systemHas = [&](const std::string& path) {
        const auto all = platform::keptSystemApplications(layout, H);
        return std::find(all.begin(), all.end(), platform::Url::fileURLWithPath(path)) != all.end();
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        std::string toolName;
        bool otherListed;
    };
    const std::vector<Step> steps = {
        {"a settled folder", [&] { dateFolder(fixture.applications, 100); }, "Tool", false},
        {"an entry rewritten while the folder changes",
         [&] {
             rewriteInPlace(tool, "Tool Two");
             dateFolder(fixture.applications, 0);
         },
         "Tool Two", false},
        {"rewritten again within the folder's last moments",
         [&] { rewriteInPlace(tool, "Tool Three"); }, "Tool Three", false},
        {"rewritten once more, then the folder settles",
         [&] {
             rewriteInPlace(tool, "Tool Four");
             dateFolder(fixture.applications, 50);
         },
         "Tool Four", false},
        {"an entry added, the folder settled at another time",
         [&] {
             fixture.entry("other.desktop", "Name=Other\nExec=/usr/bin/other\n");
             dateFolder(fixture.applications, 40);
         },
         "Tool Four", true},
        {"an entry removed while the folder changes",
         [&] {
             ::unlink(other.c_str());
             dateFolder(fixture.applications, 0);
         },
         "Tool Four", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // Asked twice: the second answer is the kept one where the folder allows keeping.
        for (int ask = 0; ask < 2; ++ask) {
            EXPECT_EQ(named(tool), step.toolName);
            EXPECT_EQ(systemHas(other), step.otherListed);
        }
    }
}
