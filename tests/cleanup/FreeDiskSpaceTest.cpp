#include "cleanup/CleanupFixture.h"
#include "cleanup/DVDiskAccess.h"
#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

namespace {

const char* const kNote =
    "\n\nNOTE: This operation may take anywhere between a few seconds to a few minutes depending "
    "on the amount of unneeded data to be cleaned up. Please wait.";

class FreeDiskSpace : public CleanupTest {
protected:
    // A stand-in for the protection tool, found first on PATH by the real shell.
    void installStatusTool(bool enabled) {
        const std::string bin = t.dir.makeDir("bin");
        std::ofstream(bin + "/csrutil") << "#!/bin/sh\necho 'System Integrity Protection status: "
                                        << (enabled ? "enabled." : "disabled.") << "'\n";
        ::chmod((bin + "/csrutil").c_str(), 0755);
        const char* path = std::getenv("PATH");
        setEnvironment("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));
    }
};

TEST_F(FreeDiskSpace, TheSubmenuListsEveryRowInOrder) {
    app().buildStatusMenu(false);
    auto* top = app().mainMenu->itemWithTitle("Free Disk Space");
    ASSERT_TRUE(top && top->submenu);
    std::vector<std::string> titles;
    for (const auto& row : top->submenu->itemArray()) {
        titles.push_back(row->isSeparator ? "-" : row->title);
        if (!row->isSeparator) {
            EXPECT_EQ(row->action, "freeDiskSpace:");
            EXPECT_TRUE(row->enabled) << row->title;
        }
    }
    EXPECT_EQ(titles,
              (std::vector<std::string>{
                  "Delete All", "-", "Application Caches", "Application Logs", "Partial Downloads",
                  "Downloads Folder", "Xcode Developer Builds", "Xcode Developer Archives",
                  "Xcode Developer Products", "Xcode Developer Logs", "Crash Reporter Files",
                  "Mail Downloads", "iOS Software Updates", "Trash Can"}));
    EXPECT_FALSE(top->isBold());
}

TEST_F(FreeDiskSpace, ASingleRowAsksConfirmsCleansAndReportsTheExactTotal) {
    t.dir.writeFileOfSize("home/Library/Caches/blob", 1'000'000);
    t.dir.writeFileOfSize("home/Library/Caches/other", 500'000);
    t.modal.answerNextPanel(home);
    choose("Free Disk Space", "Application Caches");

    ASSERT_EQ(t.modal.openPanels.size(), 1u);
    EXPECT_EQ(t.modal.openPanels[0].title, "Select Folder");
    EXPECT_EQ(t.modal.openPanels[0].message,
              "Please choose your home folder \"home\" in this panel and click the \"Open\" "
              "button.\n(The button will be enabled when you have selected the correct folder.)");
    ASSERT_EQ(t.modal.alerts.size(), 2u);
    EXPECT_EQ(t.modal.alerts[0].messageText, "Confirm Cleanup");
    EXPECT_EQ(t.modal.alerts[0].informativeText,
              std::string("Click the Clear button in order to erase unwanted caches from your "
                          "system.") +
                  kNote);
    EXPECT_EQ(t.modal.alerts[0].buttons, (std::vector<std::string>{"Clear", "Cancel"}));
    EXPECT_EQ(lastAlert(), "Cleanup Successful / Application caches with a total size of 1.5 MB "
                           "have been successfully cleaned up!");
    EXPECT_TRUE(exists("Library/Caches"));
    EXPECT_FALSE(exists("Library/Caches/other"));
    ASSERT_EQ(t.modal.progressRuns.size(), 1u);
    EXPECT_EQ(t.modal.progressRuns[0].title, "Application Caches");
    EXPECT_EQ(t.modal.progressRuns[0].bytes, 1'500'000u);
}

TEST_F(FreeDiskSpace, RowsCleanTheirOwnPlacesOnly) {
    struct Row {
        std::string title;
        std::vector<std::string> files;
        std::vector<std::string> removed;
        std::vector<std::string> kept;
    };
    const std::vector<Row> rows = {
        {"Partial Downloads",
         {"Downloads/sub/film.download/data", "Downloads/a.download", "Downloads/keep.txt",
          "Downloads/b.part"},
         {"Downloads/sub/film.download", "Downloads/a.download"},
         {"Downloads/keep.txt", "Downloads/sub", "Downloads/b.part"}},
        {"Downloads Folder",
         {"Downloads/keep.txt", "Downloads/sub/x"},
         {"Downloads/keep.txt", "Downloads/sub"},
         {"Downloads"}},
        {"iOS Software Updates",
         {"Library/iTunes/iPad Software Updates/x", "Library/iTunes/iPod Software Updates/y",
          "Library/iTunes/other"},
         {"Library/iTunes/iPad Software Updates/x", "Library/iTunes/iPod Software Updates/y"},
         {"Library/iTunes/iPad Software Updates", "Library/iTunes/other"}},
        {"Crash Reporter Files",
         {"Library/Application Support/CrashReporter/r.crash", "Library/Logs/l"},
         {"Library/Application Support/CrashReporter/r.crash"},
         {"Library/Application Support/CrashReporter", "Library/Logs/l"}},
        {"Mail Downloads",
         {"Library/Containers/com.apple.mail/Data/Library/Mail Downloads/att.pdf"},
         {"Library/Containers/com.apple.mail/Data/Library/Mail Downloads/att.pdf"},
         {"Library/Containers/com.apple.mail/Data/Library/Mail Downloads"}},
    };
    for (const auto& row : rows) {
        for (const auto& path : row.files)
            t.dir.writeFileOfSize("home/" + path, 10);
        t.modal.answerNextPanel(home);
        choose("Free Disk Space", row.title);
        for (const auto& path : row.removed)
            EXPECT_FALSE(exists(path)) << row.title << ": " << path;
        for (const auto& path : row.kept)
            EXPECT_TRUE(exists(path)) << row.title << ": " << path;
        EXPECT_EQ(t.modal.alerts.back().messageText, "Cleanup Successful") << row.title;
    }
}

TEST_F(FreeDiskSpace, NothingFoundShowsNoData) {
    t.dir.makeDir("home/Library/Logs");
    t.modal.answerNextPanel(home);
    choose("Free Disk Space", "Application Logs");
    EXPECT_EQ(lastAlert(), "No Data / No data found to delete!");
}

TEST_F(FreeDiskSpace, ACancelledPanelRefusesAQuarterSecondLaterAndDeletesNothing) {
    t.dir.writeFileOfSize("home/Library/Caches/x", 10);
    choose("Free Disk Space", "Application Caches");
    EXPECT_TRUE(t.modal.alerts.empty());
    t.queue.runPending();
    EXPECT_EQ(lastAlert(), "Cleanup failed / Please grant access for the cleanup to succeed");
    EXPECT_TRUE(exists("Library/Caches/x"));
}

TEST_F(FreeDiskSpace, CancelledConfirmationDeletesNothing) {
    t.dir.writeFileOfSize("home/Library/Caches/x", 10);
    t.modal.answerNextPanel(home);
    t.modal.answerNext({1001, false});
    choose("Free Disk Space", "Application Caches");
    EXPECT_EQ(t.modal.alerts.size(), 1u);
    EXPECT_TRUE(exists("Library/Caches/x"));
}

TEST_F(FreeDiskSpace, DeleteAllLeavesDownloadsUnlessTickedAndNeverCrashReportsOrPartials) {
    for (bool ticked : {false, true}) {
        t.dir.writeFileOfSize("home/Library/Caches/c", 100);
        t.dir.writeFileOfSize("home/Downloads/d.zip", 20);
        t.dir.writeFileOfSize("home/Downloads/p.download", 3);
        t.dir.writeFileOfSize("home/Library/Application Support/CrashReporter/r", 5);
        t.dir.writeFileOfSize("home/.Trash/old", 7);
        t.modal.answerNextPanel(home);
        t.modal.answerNext({1000, ticked});
        choose("Free Disk Space", "Delete All");
        EXPECT_EQ(t.modal.alerts[t.modal.alerts.size() - 2].suppressionButtonTitle,
                  std::optional<std::string>("Delete contents of Downloads folder"));
        EXPECT_EQ(exists("Downloads/d.zip"), !ticked);
        EXPECT_EQ(exists("Downloads/p.download"), !ticked);
        EXPECT_TRUE(exists("Library/Application Support/CrashReporter/r"));
        EXPECT_FALSE(exists("Library/Caches/c"));
        EXPECT_FALSE(exists(".Trash/old"));
        const std::string total = ticked ? "130 bytes" : "107 bytes";
        EXPECT_EQ(lastAlert(), "Cleanup Successful / Unneeded data with a total size of " + total +
                                   " has been successfully cleaned up!");
        relaunch();
    }
}

TEST_F(FreeDiskSpace, ProtectionOnKeepsTheTrashAndAsksForNoVolume) {
    installStatusTool(true);
    t.volumes.points = {"/", t.dir.makeDir("Volumes/Backup")};
    t.platform->locations.volumeRoots = {t.dir / "Volumes"};
    t.dir.writeFileOfSize("home/.Trash/old", 7);
    t.dir.writeFileOfSize("home/Library/Caches/c", 100);

    choose("Free Disk Space", "Trash Can");
    EXPECT_EQ(lastAlert(), "'Trash Can' Cannot Be Cleaned Up! / The 'Trash Can' cannot be cleaned "
                           "up because System Integrity Protection (SIP) is enabled on your "
                           "system.");
    EXPECT_FALSE(t.modal.alerts.back().suppressionButtonTitle);
    EXPECT_TRUE(t.modal.openPanels.empty());

    t.modal.answerNextPanel(home);
    t.modal.answerNext({1000, true}); // the protection alert, box ticked
    choose("Free Disk Space", "Delete All");
    EXPECT_TRUE(t.platform->defaults->boolForKey("SIPStatusAlertSuppression"));
    EXPECT_EQ(t.modal.openPanels.size(), 1u); // the home folder only
    EXPECT_TRUE(exists(".Trash/old"));
    EXPECT_FALSE(exists("Library/Caches/c"));

    // Suppressed: no alert, same behaviour.
    const auto alertsBefore = t.modal.alerts.size();
    t.dir.writeFileOfSize("home/Library/Caches/c", 100);
    choose("Free Disk Space", "Delete All");
    EXPECT_EQ(t.modal.alerts[alertsBefore].messageText, "Confirm Cleanup");
    EXPECT_TRUE(exists(".Trash/old"));
}

TEST_F(FreeDiskSpace, TheTrashAsksForEachUngrantedVolumeAndEmptiesTheConsoleUsersTrash) {
    t.platform->locations.consoleUserId = 502;
    t.platform->locations.volumeRoots = {t.dir / "Volumes"};
    const std::string granted = t.dir.makeDir("Volumes/Granted");
    const std::string other = t.dir.makeDir("Volumes/Other");
    t.volumes.points = {"/", granted, other};
    t.dir.writeFileOfSize("Volumes/Granted/.Trashes/502/a", 30);
    t.dir.writeFileOfSize("Volumes/Granted/.Trashes/501/b", 40);
    t.dir.writeFileOfSize("Volumes/Other/.Trashes/502/c", 50);
    t.dir.writeFileOfSize("home/.Trash/d", 1);
    {
        DVDiskAccess access;
        t.modal.answerNextPanel(granted);
        access.requestFolderAccess("t", "m", {}, platform::Url::fileURLWithPath(granted, true));
    }
    // The home folder, then the one volume without a grant: cancelled.
    t.modal.answerNextPanel(home);
    choose("Free Disk Space", "Trash Can");
    ASSERT_EQ(t.modal.openPanels.size(), 3u);
    EXPECT_EQ(t.modal.openPanels[2].directory, other);
    EXPECT_EQ(t.modal.openPanels[2].message,
              "Please choose the volume labeled \"Other\" in this panel and click the \"Open\" "
              "button.\n(The button will be enabled when you have selected the correct folder.)");
    EXPECT_TRUE(t.modal.alerts.empty()); // no confirmation
    EXPECT_TRUE(exists(".Trash/d"));

    t.modal.answerNextPanel(other);
    choose("Free Disk Space", "Trash Can");
    EXPECT_EQ(lastAlert(), "Cleanup Successful / Trash with a total size of 81 bytes have been "
                           "successfully cleaned up!");
    struct stat st;
    EXPECT_NE(::lstat((t.dir / "Volumes/Granted/.Trashes/502/a").c_str(), &st), 0);
    EXPECT_EQ(::lstat((t.dir / "Volumes/Granted/.Trashes/501/b").c_str(), &st), 0);
    EXPECT_EQ(::lstat((t.dir / "Volumes/Granted/.Trashes/502").c_str(), &st), 0);
}

// On this desktop the Trash cleanup asks only for the volumes that hold this user's trash
// (".Trash-<uid>", or ".Trash/<uid>" in a shared trash folder); a mount without one (a system
// disk under /mnt) is never asked for and never holds the cleanup up.
TEST_F(FreeDiskSpace, OnThisDesktopOnlyVolumesHoldingTheUsersTrashAreAskedFor) {
    useFreedesktopLayout();
    t.platform->locations.consoleUserId = 502;
    t.platform->locations.volumeRoots = {t.dir / "mnt"};
    const std::string own = t.dir.makeDir("mnt/own");
    const std::string shared = t.dir.makeDir("mnt/shared");
    const std::string bare = t.dir.makeDir("mnt/system");
    const std::string others = t.dir.makeDir("mnt/others");
    const std::string linked = t.dir.makeDir("mnt/linked");
    t.dir.writeFileOfSize("mnt/own/.Trash-502/files/a", 30);
    t.dir.writeFileOfSize("mnt/shared/.Trash/502/files/b", 20);
    ::chmod((shared + "/.Trash").c_str(), 01777);
    t.dir.writeFileOfSize("mnt/others/.Trash-501/files/c", 10);
    t.dir.writeFileOfSize("mnt/system/data", 10);
    t.dir.makeSymlink("mnt/linked/.Trash-502", own + "/.Trash-502");
    t.volumes.points = {"/", own, shared, bare, others, linked};
    t.dir.writeFileOfSize("home/.local/share/Trash/files/d", 1);

    t.modal.answerNextPanel(home);
    t.modal.answerNextPanel(own);
    t.modal.answerNextPanel(shared);
    choose("Free Disk Space", "Trash Can");
    std::vector<std::string> asked;
    for (const auto& panel : t.modal.openPanels)
        asked.push_back(panel.directory);
    EXPECT_EQ(asked, (std::vector<std::string>{home, own, shared}));
    EXPECT_EQ(lastAlert(), "Cleanup Successful / Trash with a total size of 51 bytes have been "
                           "successfully cleaned up!");
    EXPECT_TRUE(exists(".local/share/Trash/files"));
    EXPECT_EQ(ownSize(t.dir / "mnt/others/.Trash-501/files/c"), 10u);
    EXPECT_EQ(ownSize(t.dir / "mnt/system/data"), 10u);
}

// A home folder that is itself a link is the folder it names: the cleaners clean there, the
// grant holds for the next flow, and no link below the home is followed.
TEST_F(FreeDiskSpace, AHomeThatIsALinkIsCleanedWithoutFollowingLinksBelowIt) {
    const std::string link = t.dir.makeSymlink("home-link", home);
    t.userDatabase.home = link;
    t.dir.writeFileOfSize("home/Library/Caches/blob", 1000);
    t.dir.writeFileOfSize("outside/kept", 5);
    t.dir.makeSymlink("home/Library/Caches/outside", t.dir / "outside");
    t.modal.answerNextPanel(link);
    choose("Free Disk Space", "Application Caches");
    EXPECT_EQ(t.modal.alerts.back().messageText, "Cleanup Successful");
    EXPECT_EQ(t.modal.progressRuns.back().bytes, 1000u + (t.dir / "outside").size());
    EXPECT_FALSE(exists("Library/Caches/blob"));
    EXPECT_TRUE(exists("Library/Caches"));
    EXPECT_EQ(ownSize(t.dir / "outside/kept"), 5u);

    relaunch();
    t.dir.writeFileOfSize("home/Library/Caches/again", 7);
    choose("Free Disk Space", "Application Caches");
    EXPECT_EQ(t.modal.openPanels.size(), 1u); // the grant held
    EXPECT_FALSE(exists("Library/Caches/again"));
}

TEST_F(FreeDiskSpace, AnUnknownHomeCleansNothing) {
    t.userDatabase.home.reset();
    t.dir.writeFileOfSize("system/Library/Caches/x", 5);
    t.dir.writeFileOfSize("home/Library/Caches/y", 5);
    for (const char* row : {"Application Caches", "Delete All"}) {
        choose("Free Disk Space", row);
        EXPECT_TRUE(t.modal.openPanels.empty());
        EXPECT_EQ(lastAlert(), "No Data / No data found to delete!") << row;
    }
    EXPECT_TRUE(exists("Library/Caches/y"));
    struct stat st;
    EXPECT_EQ(::lstat((t.dir / "system/Library/Caches/x").c_str(), &st), 0);
}

} // namespace
