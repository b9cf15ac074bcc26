#include "cleanup/CleanupFixture.h"
#include "cleanup/DVCleanupRunner.h"
#include "cleanup/DVDiskAccess.h"
#include "layout/CleanupTargets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

namespace {

using platform::CleanupAction;

class FreedesktopRows : public CleanupTest {
protected:
    FreedesktopRows() {
        useFreedesktopLayout();
        t.platform->locations.consoleUserId = 1000;
        t.platform->locations.volumeRoots = {t.dir / "media"};
    }
};

TEST_F(FreedesktopRows, RowsWithoutACounterpartAreGreyedWithAReason) {
    app().buildStatusMenu(false);
    std::set<std::string> greyed;
    for (const char* heading : {"Free Disk Space", "Protect Privacy"}) {
        for (const auto& row : app().mainMenu->itemWithTitle(heading)->submenu->itemArray()) {
            if (row->isSeparator || row->enabled)
                continue;
            greyed.insert(row->title);
            if (row->title != "Google Chrome" && row->title != "Firefox") {
                EXPECT_EQ(row->toolTip, "Not available on this system") << row->title;
            }
        }
    }
    EXPECT_EQ(greyed, (std::set<std::string>{"Application Logs", "Xcode Developer Builds",
                                             "Xcode Developer Archives", "Xcode Developer Products",
                                             "Xcode Developer Logs", "Crash Reporter Files",
                                             "Mail Downloads", "iOS Software Updates", "Safari",
                                             "Google Chrome", "Firefox", "Mail", "Preview",
                                             "QuickTime Player"}));
}

TEST_F(FreedesktopRows, BrowsersAreFoundAsDesktopEntries) {
    t.dir.writeFile("home/.local/share/applications/firefox-esr.desktop", "[Desktop Entry]\n");
    t.dir.writeFile("usr/share/applications/com.google.Chrome.desktop", "[Desktop Entry]\n");
    relaunch();
    EXPECT_TRUE(app().protectPrivacyModel.isFirefoxPresent);
    EXPECT_TRUE(app().protectPrivacyModel.isChromePresent);
}

TEST_F(FreedesktopRows, DiskRowsCleanTheXdgPlacesAndTheFreedesktopTrash) {
    t.dir.writeFile(
        "home/.config/user-dirs.dirs",
        "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n");
    struct Row {
        std::string title;
        std::vector<std::string> files;
        std::vector<std::string> removed;
        std::vector<std::string> kept;
    };
    const std::string volume = "../media/USB";
    const std::vector<Row> rows = {
        {"Application Caches",
         {".cache/thumbnails/a.png", ".cache/fontconfig/b"},
         {".cache/thumbnails", ".cache/fontconfig"},
         {".cache"}},
        {"Partial Downloads",
         {"Téléchargements/a.part", "Téléchargements/sub/b.crdownload", "Téléchargements/c.partial",
          "Téléchargements/d.download/x", "Téléchargements/keep.iso", "Downloads/e.part"},
         {"Téléchargements/a.part", "Téléchargements/sub/b.crdownload", "Téléchargements/c.partial",
          "Téléchargements/d.download"},
         {"Téléchargements/keep.iso", "Téléchargements/sub", "Downloads/e.part"}},
        {"Downloads Folder",
         {"Téléchargements/keep.iso", "Downloads/other"},
         {"Téléchargements/keep.iso"},
         {"Téléchargements", "Downloads/other"}},
        {"Trash Can",
         {".local/share/Trash/files/old.txt", ".local/share/Trash/info/old.txt.trashinfo",
          ".local/share/Trash/directorysizes", volume + "/.Trash-1000/files/f",
          volume + "/.Trash-1000/info/f.trashinfo", volume + "/.Trash/1000/files/g",
          volume + "/.Trash-1001/files/h", volume + "/photo.jpg"},
         {".local/share/Trash/files/old.txt", ".local/share/Trash/info/old.txt.trashinfo",
          ".local/share/Trash/directorysizes", volume + "/.Trash-1000/files/f",
          volume + "/.Trash-1000/info/f.trashinfo", volume + "/.Trash/1000/files/g"},
         {".local/share/Trash/files", ".local/share/Trash/info", volume + "/.Trash-1001/files/h",
          volume + "/photo.jpg", volume + "/.Trash-1000/files"}},
    };
    t.volumes.points = {"/", t.dir.makeDir("media/USB")};
    for (const auto& row : rows) {
        for (const auto& path : row.files)
            t.dir.writeFileOfSize("home/" + path, 10);
        t.modal.answerNextPanel(home);
        t.modal.answerNextPanel(t.dir / "media/USB");
        choose("Free Disk Space", row.title);
        for (const auto& path : row.removed)
            EXPECT_FALSE(exists(path)) << row.title << ": " << path;
        for (const auto& path : row.kept)
            EXPECT_TRUE(exists(path)) << row.title << ": " << path;
        EXPECT_EQ(t.modal.alerts.back().messageText, "Cleanup Successful") << row.title;
        relaunch();
        t.grants.setEnforced(true);
    }
}

TEST_F(FreedesktopRows, ADownloadFolderSwitchedOffIsNeverTheHomeFolder) {
    t.dir.writeFile("home/.config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/\"\n");
    t.dir.writeFile("home/precious.txt", "x");
    t.modal.answerNextPanel(home);
    choose("Free Disk Space", "Downloads Folder");
    EXPECT_TRUE(exists("precious.txt"));
    EXPECT_EQ(lastAlert(), "No Data / No data found to delete!");
}

TEST_F(FreedesktopRows, PrivacyRowsCleanRecentFilesAndBrowserProfiles) {
    const std::string chrome = ".config/google-chrome/Default/";
    const std::string firefox = ".mozilla/firefox/k3y.default-esr/";
    using Paths = std::vector<std::string>;
    for (const std::string& file : Paths{
             ".local/share/recently-used.xbel", chrome + "History", chrome + "Network/Cookies",
             chrome + "Sessions/Session_1", chrome + "Bookmarks", ".cache/google-chrome/Default/c",
             firefox + "cookies.sqlite", firefox + "places.sqlite", ".cache/mozilla/firefox/k3y/x",
             ".mozilla/firefox/profiles.ini"})
        t.dir.writeFile("home/" + file, "x");
    t.modal.answerNextPanel(home);
    choose("Protect Privacy", "Clear All");
    for (const std::string& gone :
         Paths{".local/share/recently-used.xbel", chrome + "History", chrome + "Network/Cookies",
               chrome + "Sessions", ".cache/google-chrome", firefox + "cookies.sqlite",
               ".cache/mozilla/firefox"})
        EXPECT_FALSE(exists(gone)) << gone;
    for (const std::string& kept :
         Paths{chrome + "Bookmarks", firefox + "places.sqlite", ".mozilla/firefox/profiles.ini"})
        EXPECT_TRUE(exists(kept)) << kept;
}

// Links planted in every place a cleaner works in, pointing outside, at the home folder and at
// the root: running every cleaner of both layouts changes nothing outside.
class PlantedLinks : public CleanupTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PlantedLinks, NoCleanerReachesThroughALink) {
    if (GetParam())
        useFreedesktopLayout();
    t.platform->locations.consoleUserId = 1000;
    t.platform->locations.volumeRoots = {t.dir / "media"};
    const std::string volume = t.dir.makeDir("media/Disk");
    t.volumes.points = {volume};
    const std::string outside = t.dir.makeDir("outside");
    t.dir.writeFile("outside/file.download", "outside");
    t.dir.writeFile("outside/p.default/places.sqlite", "not a database");
    t.dir.writeFile("home/keep/sentinel", "home");
    DVDiskAccess::refreshMountedVolumes();

    const auto table = currentCleanupTable();
    auto plant = [&](const std::string& folder, const std::vector<std::string>& names) {
        std::filesystem::create_directories(folder);
        for (const auto& name : names) {
            for (const auto& [target, suffix] :
                 {std::pair<std::string, std::string>{outside, "-out"},
                  {home, "-home"},
                  {"/", "-root"}}) {
                const std::string link = folder + "/" + name + suffix;
                if (!std::filesystem::exists(std::filesystem::symlink_status(link)))
                    std::filesystem::create_directory_symlink(target, link);
            }
        }
    };
    for (const auto& target : table.targets) {
        for (const auto& step : target.steps) {
            switch (step.action) {
            case CleanupAction::Remove:
                if (!std::filesystem::exists(std::filesystem::symlink_status(step.path))) {
                    std::filesystem::create_directories(
                        std::filesystem::path(step.path).parent_path());
                    std::filesystem::create_directory_symlink(outside, step.path);
                }
                break;
            case CleanupAction::Empty:
            case CleanupAction::Command:
                plant(step.path, {"entry"});
                break;
            case CleanupAction::Prefix:
            case CleanupAction::Contains:
                plant(step.path, {step.text});
                break;
            case CleanupAction::Extensions:
                plant(step.path, {"a." + step.list.front()});
                for (const auto& extension : step.list)
                    if (!std::filesystem::exists(
                            std::filesystem::symlink_status(step.path + "/link." + extension)))
                        std::filesystem::create_symlink(outside + "/file.download",
                                                        step.path + "/link." + extension);
                break;
            case CleanupAction::Profiles:
                plant(step.path, {"x." + step.list.front()});
                std::filesystem::create_directory_symlink(
                    outside + "/p.default", step.path + "/linked." + step.list.front());
                break;
            case CleanupAction::VolumeEmpty:
                plant(volume + "/" + std::regex_replace(step.path, std::regex("\\{uid\\}"), "1000"),
                      {"entry"});
                break;
            default:
                break;
            }
        }
    }
    const std::string before = testing_support::snapshotTree(outside);
    t.modal.answerNextPanel(home);
    {
        DVDiskAccess access;
        ASSERT_TRUE(access.requestHomeFolderAccess("t", "m", {}));
        t.modal.answerNextPanel(volume);
        access.requestFolderAccess("t", "m", {}, platform::Url::fileURLWithPath(volume, true));
    }
    for (const auto& target : table.targets)
        runCleaner(target.cleaner);
    EXPECT_EQ(testing_support::snapshotTree(outside), before);
    EXPECT_TRUE(exists("keep/sentinel"));
    struct stat st;
    EXPECT_EQ(::stat("/bin/sh", &st), 0);
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, PlantedLinks, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? std::string("Freedesktop")
                                               : std::string("Original");
                         });

} // namespace
