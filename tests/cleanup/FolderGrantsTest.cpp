#include "platform/FolderGrants.h"
#include "cleanup/DVDiskAccess.h"
#include "cleanup/DVDiskUtility.h"
#include "platform/UserDefaults.h"
#include "platform/linux/PathGrants.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testing_support::makeTestPlatform;
using testing_support::TempDir;

const RefusalAlert kRefusal{"Cleanup failed", "Please grant access for the cleanup to succeed",
                            "OK", ""};

bool requestHome(DVDiskAccess& access) {
    return access.requestHomeFolderAccess("Grant access", "Press Open", kRefusal);
}

std::string home(const testing_support::TestPlatform& t) {
    return t.dir / "home";
}

TEST(FolderGrants, APickIsStoredAndTheNextFlowNeedsNoPanel) {
    auto t = makeTestPlatform();
    t.modal.answerNextPanel(home(t));
    {
        DVDiskAccess access;
        access.loadBookmarks();
        EXPECT_FALSE(access.homeFolderBookmarked);
        EXPECT_TRUE(requestHome(access));
        ASSERT_EQ(t.modal.openPanels.size(), 1u);
        EXPECT_EQ(t.modal.openPanels[0].directory, home(t));
        EXPECT_EQ(t.modal.openPanels[0].title, "Grant access");
        EXPECT_FALSE(access.homeFolderBookmarked); // set by the next load, not by the pick
    }
    // The stored form: an array of dictionaries with "url" and "data".
    auto stored = t.platform->defaults->dataForKey("KVUserApprovedFolderBookmarks");
    ASSERT_TRUE(stored);
    auto decoded = platform::plist::decode(*stored);
    ASSERT_TRUE(decoded && decoded->asArray());
    ASSERT_EQ(decoded->asArray()->size(), 1u);
    const auto& entry = decoded->asArray()->front();
    ASSERT_TRUE(entry.find("url") && entry.find("data"));
    EXPECT_EQ(*entry.find("url")->find("relative")->asString(),
              platform::Url::fileURLWithPath(home(t), true).absoluteString());

    t.relaunch();
    DVDiskAccess next;
    next.loadBookmarks();
    EXPECT_TRUE(next.homeFolderBookmarked);
    EXPECT_TRUE(requestHome(next));
    EXPECT_EQ(t.modal.openPanels.size(), 1u);
    EXPECT_TRUE(t.grants.allows(home(t) + "/.cache/x"));
}

TEST(FolderGrants, AReplacedFolderIsStaleAndAskedForAgainKeepingOneEntry) {
    auto t = makeTestPlatform();
    t.modal.answerNextPanel(home(t));
    {
        DVDiskAccess access;
        requestHome(access);
    }
    // The folder at that path is now another one.
    std::filesystem::remove_all(home(t));
    t.dir.makeDir("home");
    t.relaunch();
    DVDiskAccess stale;
    stale.loadBookmarks();
    EXPECT_FALSE(stale.homeFolderBookmarked);
    EXPECT_FALSE(stale.hasValidBookmark(DVDiskAccess::homeFolderURL()));
    t.modal.answerNextPanel(home(t));
    EXPECT_TRUE(requestHome(stale));
    EXPECT_EQ(t.modal.openPanels.size(), 2u);
    EXPECT_EQ(stale.bookmarks.size(), 1u);

    t.relaunch();
    DVDiskAccess renewed;
    renewed.loadBookmarks();
    EXPECT_EQ(renewed.bookmarks.size(), 1u);
    EXPECT_TRUE(renewed.homeFolderBookmarked);
}

TEST(FolderGrants, AGoneFolderIsSkippedWithoutBlockingTheOthers) {
    auto t = makeTestPlatform();
    const std::string gone = t.dir.makeDir("Volumes/gone");
    const std::string kept = t.dir.makeDir("Volumes/kept");
    t.platform->locations.volumeRoots = {t.dir / "Volumes"};
    t.volumes.points = {"/", gone, kept};
    {
        DVDiskAccess access;
        for (const auto& folder : {gone, kept}) {
            t.modal.answerNextPanel(folder);
            access.requestFolderAccess("t", "m", kRefusal,
                                       platform::Url::fileURLWithPath(folder, true));
        }
    }
    std::filesystem::remove(gone);
    t.relaunch();
    auto fresh = std::make_shared<platform::linuxbackend::PathGrants>();
    fresh->setEnforced(true);
    t.platform->folderGrants = fresh;
    DVDiskAccess access;
    access.loadBookmarks();
    EXPECT_EQ(access.bookmarks.size(), 2u);
    EXPECT_FALSE(access.hasValidBookmark(platform::Url::fileURLWithPath(gone, true)));
    EXPECT_TRUE(access.hasValidBookmark(platform::Url::fileURLWithPath(kept, true)));
    EXPECT_FALSE(access.hasValidBookmark(platform::Url::fileURLWithPath(t.dir / "never", true)));
    EXPECT_FALSE(fresh->allows(gone));
    EXPECT_TRUE(fresh->allows(kept + "/a"));
}

// A stored grant counts only for the folder it was asked for: a token naming another folder
// (the root, the folder above the home, another user's home) under the home folder's entry, or
// an entry for a folder the program never asks for, is stale: no access, and asked for again.
TEST(FolderGrants, AGrantNamingAnotherFolderThanTheOneAskedForIsStale) {
    auto t = makeTestPlatform();
    const std::string other = t.dir.makeDir("other-user");
    const std::string elsewhere = t.dir.makeDir("elsewhere");
    struct Row {
        std::string url;   // the folder the entry says it grants
        std::string token; // the folder its token names
    };
    for (const Row& row :
         {Row{home(t), "/"}, Row{home(t), t.dir.path()}, Row{home(t), other},
          Row{elsewhere, elsewhere}, Row{"/", "/"}, Row{t.dir.path(), t.dir.path()}}) {
        auto grants = std::make_shared<platform::linuxbackend::PathGrants>();
        grants->setEnforced(true);
        t.platform->folderGrants = grants;
        {
            DVDiskAccess forged;
            forged.bookmarks.push_back(Bookmark{platform::Url::fileURLWithPath(row.url, true),
                                                grants->createToken(row.token)});
            forged.saveBookmarks();
        }
        t.relaunch();
        DVDiskAccess access;
        access.loadBookmarks();
        EXPECT_FALSE(access.homeFolderBookmarked) << row.url << " / " << row.token;
        EXPECT_FALSE(access.hasValidBookmark(platform::Url::fileURLWithPath(row.url, true)))
            << row.url << " / " << row.token;
        EXPECT_TRUE(grants->grantedRoots().empty()) << row.url << " / " << row.token;
        for (const std::string& outside : {std::string("/etc/x"), t.dir / "x", other + "/x"})
            EXPECT_FALSE(grants->allows(outside)) << row.url << " / " << row.token;
        // Asked for again: the panel shows, and the pick replaces the forged token.
        const auto panels = t.modal.openPanels.size();
        t.modal.answerNextPanel(home(t));
        EXPECT_TRUE(requestHome(access));
        EXPECT_EQ(t.modal.openPanels.size(), panels + 1);
    }
}

TEST(FolderGrants, UndecodableStoredGrantsMeanNoGrants) {
    auto t = makeTestPlatform();
    for (const platform::Bytes& junk :
         {platform::Bytes{'x', 'y'}, *platform::plist::encodeBinary(platform::PlistValue("a"))}) {
        t.platform->defaults->setObject(platform::PlistValue(junk),
                                        "KVUserApprovedFolderBookmarks");
        DVDiskAccess access;
        access.loadBookmarks();
        EXPECT_TRUE(access.bookmarks.empty());
        EXPECT_FALSE(access.homeFolderBookmarked || access.appFolderBookmarked ||
                     access.privateVarFolderBookmarked);
    }
}

TEST(FolderGrants, ThePanelEnablesOnlyTheExpectedFolder) {
    auto t = makeTestPlatform();
    t.dir.makeDir("home/inside");
    t.dir.makeDir("sibling");
    t.dir.makeSymlink("home-link", home(t));
    DVDiskAccess access;
    access.currentFolder = DVDiskAccess::homeFolderURL();
    struct Row {
        std::string path;
        bool enabled;
    };
    for (const Row& row :
         {Row{home(t), true}, Row{home(t) + "/", true}, Row{t.dir / "home-link", true},
          Row{home(t) + "/inside/..", true}, Row{home(t) + "/inside", false},
          Row{t.dir / "sibling", false}, Row{t.dir.path(), false}}) {
        EXPECT_EQ(access.shouldEnableURL(platform::Url::fileURLWithPath(row.path, true)),
                  row.enabled)
            << row.path;
    }
    access.currentFolder.reset();
    EXPECT_TRUE(access.shouldEnableURL(platform::Url::fileURLWithPath(t.dir / "sibling", true)));
}

TEST(FolderGrants, CancellingReturnsAtOnceAndRefusesAQuarterSecondLater) {
    auto t = makeTestPlatform();
    DVDiskAccess access;
    EXPECT_FALSE(requestHome(access));
    EXPECT_TRUE(t.modal.alerts.empty());
    ASSERT_EQ(t.queue.pending.size(), 1u);
    EXPECT_DOUBLE_EQ(t.queue.pending[0].delay, 0.25);
    t.queue.runPending();
    ASSERT_EQ(t.modal.alerts.size(), 1u);
    EXPECT_EQ(t.modal.alerts[0].messageText, "Cleanup failed");
    EXPECT_EQ(t.modal.alerts[0].informativeText, "Please grant access for the cleanup to succeed");
    EXPECT_FALSE(t.platform->defaults->dataForKey("KVUserApprovedFolderBookmarks"));
}

TEST(FolderGrants, EnforcedGrantsKeepTheDeleteFamilyInsideGrantedFolders) {
    auto t = makeTestPlatform();
    t.grants.setEnforced(true);
    t.dir.writeFileOfSize("home/.cache/a", 10);
    t.dir.writeFileOfSize("home/.cache/b", 5);
    auto& disk = DVDiskUtility::shared();
    const std::string cache = home(t) + "/.cache";
    const auto before = testing_support::snapshotTree(t.dir.path());
    EXPECT_EQ(disk.deleteContentsOfFolder(cache), 0u);
    EXPECT_EQ(disk.deleteEntriesWithPrefix(cache, "a"), 0u);
    disk.deleteItem(cache + "/a");
    EXPECT_EQ(testing_support::snapshotTree(t.dir.path()), before);

    t.modal.answerNextPanel(home(t));
    DVDiskAccess access;
    ASSERT_TRUE(requestHome(access));
    EXPECT_EQ(disk.deleteContentsOfFolder(cache), 15u);
}

TEST(FolderGrants, VolumesAreTheMountPointsBelowTheLayoutsVolumeFolders) {
    auto t = makeTestPlatform();
    struct Row {
        std::vector<std::string> roots;
        std::vector<std::string> mounted;
        std::vector<std::string> expected;
    };
    for (const Row& row : {
             Row{{"/Volumes"}, {"/"}, {}},
             Row{{"/Volumes"}, {"/", "/Volumes/Backup"}, {"/Volumes/Backup"}},
             Row{{"/media/ann", "/run/media/ann", "/mnt"},
                 {"/", "/proc", "/media/ann/USB", "/media/bob/Other", "/run/media/ann/Disk 2",
                  "/mnt", "/mnt/data", "/mntx"},
                 {"/media/ann/USB", "/run/media/ann/Disk 2", "/mnt", "/mnt/data"}},
         }) {
        t.platform->locations.volumeRoots = row.roots;
        t.volumes.points = row.mounted;
        DVDiskAccess::refreshMountedVolumes();
        std::vector<std::string> found;
        for (const auto& url : DVDiskAccess::mountedVolumes())
            found.push_back(url.path());
        EXPECT_EQ(found, row.expected);
    }
}

TEST(FolderGrants, MountInfoGivesMountPointsInOrderWithEscapesUndone) {
    const std::string text = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                             "40 22 0:5 / /proc rw - proc proc rw\n"
                             "61 22 8:17 / /media/ann/My\\040Disk rw,nosuid - vfat /dev/sdb1 rw\n"
                             "garbage\n"
                             "62 22 8:18 / /mnt/tab\\011name rw - ext4 /dev/sdb2 rw";
    EXPECT_EQ(platform::linuxbackend::parseMountInfo(text),
              (std::vector<std::string>{"/", "/proc", "/media/ann/My Disk", "/mnt/tab\tname"}));
    TempDir dir;
    platform::linuxbackend::MountInfoVolumes volumes(dir.writeFile("mountinfo", text));
    EXPECT_EQ(volumes.mountPoints().size(), 4u);
    EXPECT_FALSE(
        platform::linuxbackend::MountInfoVolumes("/proc/self/mountinfo").mountPoints().empty());
}

} // namespace
