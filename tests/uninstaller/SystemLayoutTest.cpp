#include "layout/SystemLayout.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using platform::Anchor;
using platform::Place;
using platform::SystemLayout;

TEST(SystemLayout, PlacesResolveAgainstTheHomeAndTheSessionsFolders) {
    struct Case {
        std::string label;
        std::map<std::string, std::string> environment;
        std::string home;
        Place place;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"data default",
         {},
         "/home/u",
         {Anchor::DataHome, "/applications"},
         "/home/u/.local/share/applications"},
        {"config default", {}, "/home/u", {Anchor::ConfigHome, ""}, "/home/u/.config"},
        {"cache default", {}, "/home/u", {Anchor::CacheHome, "/x"}, "/home/u/.cache/x"},
        {"state default", {}, "/home/u", {Anchor::StateHome, ""}, "/home/u/.local/state"},
        {"set variable",
         {{"XDG_CONFIG_HOME", "/srv/conf/"}},
         "/home/u",
         {Anchor::ConfigHome, "/a"},
         "/srv/conf/a"},
        {"relative variable is ignored",
         {{"XDG_DATA_HOME", "data"}},
         "/home/u",
         {Anchor::DataHome, ""},
         "/home/u/.local/share"},
        {"empty variable is ignored",
         {{"XDG_CACHE_HOME", ""}},
         "/home/u",
         {Anchor::CacheHome, ""},
         "/home/u/.cache"},
        {"set variable needs no home",
         {{"XDG_STATE_HOME", "/st"}},
         "",
         {Anchor::StateHome, "/a"},
         "/st/a"},
        {"no home, no default", {}, "", {Anchor::DataHome, "/applications"}, ""},
        {"relative home", {}, "home/u", {Anchor::Home, "/.var/app"}, ""},
        {"root as home", {}, "//", {Anchor::ConfigHome, ""}, ""},
        {"home", {}, "/home/u", {Anchor::Home, ""}, "/home/u"},
        {"system below no root", {}, "/home/u", {Anchor::System, "/var/tmp"}, "/var/tmp"},
        {"verbatim",
         {},
         "",
         {Anchor::Verbatim, "/Applications/Xcode.app"},
         "/Applications/Xcode.app"},
        {"downloads default", {}, "/home/u", {Anchor::Downloads, ""}, "/home/u/Downloads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(SystemLayout::freedesktop(c.environment).resolve(c.place, c.home), c.expected);
    }
    SystemLayout rooted = SystemLayout::original("/tmp/root/");
    EXPECT_EQ(rooted.resolve({Anchor::System, "/private/var/db/receipts/"}, ""),
              "/tmp/root/private/var/db/receipts/");
    EXPECT_EQ(rooted.privateVarFolder(), "/tmp/root/private/var");
}

TEST(SystemLayout, DownloadsFollowTheUserDirsFile) {
    struct Case {
        std::string file;
        std::string expected; // below the home
    };
    const std::vector<Case> cases = {
        {"XDG_DOWNLOAD_DIR=\"$HOME/Telechargements\"\n", "/Telechargements"},
        {"# comment\nXDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_DOWNLOAD_DIR=\"$HOME/dl\"\n", "/dl"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", "/Downloads"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/../other\"\n", "/Downloads"},
        {"XDG_DOWNLOAD_DIR=relative\n", "/Downloads"},
        {"", "/Downloads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        testing_support::TempDir home;
        home.writeFile(".config/user-dirs.dirs", c.file);
        EXPECT_EQ(SystemLayout::freedesktop({}).resolve({Anchor::Downloads, ""}, home.path()),
                  home.path() + c.expected);
    }
}

TEST(SystemLayout, ApplicationFoldersOfEachLayout) {
    SystemLayout original = SystemLayout::original("/r");
    EXPECT_EQ(original.localApplicationsFolder("/home/u"), "/Applications");
    EXPECT_EQ(original.systemApplicationFolders("/home/u"),
              (std::vector<std::string>{"/r/System/Applications"}));
    EXPECT_TRUE(original.homeProgramFolders("/home/u").empty());
    EXPECT_EQ(original.excludedApplications("/home/u"),
              (std::vector<std::string>{"/Applications/Xcode.app"}));
    EXPECT_EQ(original.relatedSearch.size(), 25u);

    SystemLayout defaults = SystemLayout::freedesktop({});
    defaults.systemRoot = "/r";
    EXPECT_EQ(defaults.localApplicationsFolder("/home/u"), "/home/u/.local/share/applications");
    EXPECT_EQ(
        defaults.systemApplicationFolders("/home/u"),
        (std::vector<std::string>{"/r/usr/local/share/applications", "/r/usr/share/applications",
                                  "/home/u/.local/share/flatpak/exports/share/applications",
                                  "/r/var/lib/flatpak/exports/share/applications"}));
    EXPECT_EQ(
        defaults.homeProgramFolders("/home/u"),
        (std::vector<std::string>{"/home/u/Applications", "/home/u/.local/opt", "/home/u/opt"}));

    // The session's list, relative and repeated entries dropped; Flatpak's exports already on
    // it are not added again.
    SystemLayout session = SystemLayout::freedesktop(
        {{"XDG_DATA_DIRS", "/usr/share/gnome:rel:/var/lib/flatpak/exports/share:/usr/share/gnome/"},
         {"XDG_DATA_HOME", "/d"}});
    EXPECT_EQ(session.systemApplicationFolders("/home/u"),
              (std::vector<std::string>{"/usr/share/gnome/applications",
                                        "/var/lib/flatpak/exports/share/applications",
                                        "/d/flatpak/exports/share/applications"}));
    EXPECT_EQ(session.excludedApplications("/home/u"),
              (std::vector<std::string>{"/d/applications/tolvane.desktop",
                                        "/d/applications/com.drevalo.Tolvane.desktop"}));
}

} // namespace
