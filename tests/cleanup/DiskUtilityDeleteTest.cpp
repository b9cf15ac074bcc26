#include "cleanup/DVDiskUtility.h"
#include "support/FileTestHelpers.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace {

using testing_support::snapshotTree;
using testing_support::TempDir;

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(DiskUtilityDelete, ContentsOfFolderCountsWhatLiesBelowEachEntryAndKeepsTheFolder) {
    testing_support::TestPlatform env;
    TempDir t;
    t.writeFileOfSize("c/one", 100);
    t.writeFileOfSize("c/sub/two", 50);
    t.writeFileOfSize("c/sub/three", 50);
    auto& disk = DVDiskUtility::shared();

    EXPECT_EQ(disk.deleteContentsOfFolder(t / "c"), 200u);
    EXPECT_TRUE(disk.isDirectory(t / "c"));
    EXPECT_TRUE(listingOrder(t / "c").empty());

    EXPECT_EQ(disk.deleteContentsOfFolder(t / "missing"), 0u);
    EXPECT_FALSE(exists(t / "missing"));
}

TEST(DiskUtilityDelete, EntriesThatCannotBeRemovedAreCountedAndTheWalkGoesOn) {
    testing_support::TestPlatform env;
    TempDir t;
    t.writeFileOfSize("c/a", 100);
    t.writeFileOfSize("c/locked", 7);
    t.writeFileOfSize("c/sub/stuck", 10);
    t.writeFileOfSize("c/sub/free", 20);
    t.writeFileOfSize("c/z", 1);
    ImmutableMark lockedFile(t / "c/locked");
    ImmutableMark stuckFile(t / "c/sub/stuck");
    if (!lockedFile.ok() || !stuckFile.ok())
        GTEST_SKIP() << "this file system cannot mark files immutable";

    // "sub" is measured (30) and emptied as far as it goes; what stays in it is not counted a
    // second time.
    EXPECT_EQ(DVDiskUtility::shared().deleteContentsOfFolder(t / "c"), 100u + 7 + 30 + 1);
    EXPECT_EQ(sorted(listingOrder(t / "c")), (std::vector<std::string>{"locked", "sub"}));
    EXPECT_EQ(listingOrder(t / "c/sub"), std::vector<std::string>{"stuck"});
}

TEST(DiskUtilityDelete, ListingMembersSelectDirectEntriesByNameIgnoringCase) {
    testing_support::TestPlatform env;
    struct Case {
        const char* what;
        bool prefix;
        std::string text;
        std::vector<std::string> files;        // relative paths, 10 bytes each
        std::vector<std::string> left;         // direct entries left
        std::uint64_t fileBytes;               // of the removed files
        std::vector<std::string> innerFolders; // below removed entries: their own sizes count
    };
    const Case cases[] = {
        {"prefix",
         true,
         "Cookies.binarycookies",
         {"Cookies.binarycookies", "cookies.binarycookies_tmp", "Old-Cookies.binarycookies"},
         {"Old-Cookies.binarycookies"},
         20,
         {}},
        {"prefix, a folder measured as a whole",
         true,
         "com.acme",
         {"COM.ACME.x/a", "COM.ACME.x/deep/b", "other"},
         {"other"},
         20,
         {"COM.ACME.x/deep"}},
        {"prefix, empty text takes all", true, "", {"a", "b/c"}, {}, 20, {}},
        {"prefix beyond ASCII", true, "ÄPFEL", {"äpfel.log", "apfel.log"}, {"apfel.log"}, 10, {}},
        {"contains",
         false,
         "com.apple.Safari",
         {"com.apple.Safari/History.db", "com.apple.SafariServices", "Foo-com.apple.safari.bar",
          "com.apple.Saf"},
         {"com.apple.Saf"},
         30,
         {}},
    };
    auto& disk = DVDiskUtility::shared();
    for (const auto& c : cases) {
        TempDir t;
        for (const auto& f : c.files)
            t.writeFileOfSize("f/" + f, 10);
        std::uint64_t expected = c.fileBytes;
        for (const auto& inner : c.innerFolders)
            expected += ownSize(t / ("f/" + inner));
        std::uint64_t total = c.prefix ? disk.deleteEntriesWithPrefix(t / "f", c.text)
                                       : disk.deleteEntriesContaining(t / "f", c.text);
        EXPECT_EQ(total, expected) << c.what;
        EXPECT_EQ(sorted(listingOrder(t / "f")), sorted(c.left)) << c.what;
        EXPECT_EQ(c.prefix ? disk.deleteEntriesWithPrefix(t / "missing", c.text)
                           : disk.deleteEntriesContaining(t / "missing", c.text),
                  0u);
    }
}

TEST(DiskUtilityDelete, ListingMembersStopAtTheFirstEntryThatCannotBeRemoved) {
    testing_support::TestPlatform env;
    TempDir t;
    t.writeFileOfSize("f/match-1", 10);
    t.writeFileOfSize("f/match-2", 20);
    t.writeFileOfSize("f/match-3", 40);
    // Whichever the file system lists second is the one that resists.
    auto order = listingOrder(t / "f");
    ASSERT_EQ(order.size(), 3u);
    ImmutableMark mark(t / ("f/" + order[1]));
    if (!mark.ok())
        GTEST_SKIP() << "this file system cannot mark files immutable";
    auto sizeOf = [&](const std::string& name) {
        return ownSize(t / ("f/" + name));
    };
    const std::uint64_t expected = sizeOf(order[0]) + sizeOf(order[1]);

    EXPECT_EQ(DVDiskUtility::shared().deleteEntriesWithPrefix(t / "f", "MATCH"), expected);
    EXPECT_EQ(sorted(listingOrder(t / "f")), sorted({order[1], order[2]}));

    // The same rule for the substring member.
    EXPECT_EQ(DVDiskUtility::shared().deleteEntriesContaining(t / "f", "atch"), sizeOf(order[1]));
    EXPECT_EQ(sorted(listingOrder(t / "f")), sorted({order[1], order[2]}));
}

TEST(DiskUtilityDelete, ExtensionsMatchExactlyAtAnyDepth) {
    testing_support::TestPlatform env;
    TempDir t;
    t.writeFileOfSize("d/a/b/file.download", 10);
    t.writeFileOfSize("d/a/part.download/inner.download", 20); // a folder: removed as a whole
    t.writeFileOfSize("d/a/part.download/data", 30);
    t.writeFileOfSize("d/file.DOWNLOAD", 1);
    t.writeFileOfSize("d/file.download.zip", 1);
    t.writeFileOfSize("d/.download", 1);
    t.writeFileOfSize("d/x.crash", 5);
    auto& disk = DVDiskUtility::shared();
    const std::uint64_t expected = 10 + 20 + 30 + 5;
    EXPECT_EQ(disk.deleteFilesWithExtensions(t / "d", {"download", "crash"}), expected);
    EXPECT_EQ(snapshotTree(t / "d"), ".download: file x\n"
                                     "a: dir\n"
                                     "a/b: dir\n"
                                     "file.DOWNLOAD: file x\n"
                                     "file.download.zip: file x\n");
    EXPECT_EQ(disk.deleteFilesWithExtensions(t / "missing", {"download"}), 0u);
}

TEST(DiskUtilityDelete, DeleteItemRemovesFilesFoldersAndLinksThemselves) {
    testing_support::TestPlatform env;
    TempDir t;
    t.writeFileOfSize("f", 1);
    t.writeFileOfSize("folder/deep/x", 1);
    t.writeFileOfSize("keep/file", 1);
    t.makeSymlink("link", t / "keep");
    auto& disk = DVDiskUtility::shared();
    for (const char* name : {"f", "folder/", "link/", "missing"})
        disk.deleteItem(t / name);
    EXPECT_EQ(snapshotTree(t.path()), "keep: dir\nkeep/file: file x\n");
}

TEST(DiskUtilityDelete, EmptyPathsDoNothing) {
    testing_support::TestPlatform env;
    TempDir t;
    t.writeFileOfSize("x.download", 3);
    t.writeFileOfSize("y", 3);
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(t.path().c_str()), 0);
    const std::string before = snapshotTree(t.path());
    auto& disk = DVDiskUtility::shared();
    EXPECT_EQ(disk.deleteContentsOfFolder(""), 0u);
    EXPECT_EQ(disk.deleteFilesWithExtensions("", {"download"}), 0u);
    EXPECT_EQ(disk.deleteEntriesWithPrefix("", ""), 0u);
    EXPECT_EQ(disk.deleteEntriesContaining("", ""), 0u);
    disk.deleteItem("");
    disk.deleteItem("y/..");
    disk.deleteItem(".");
    // With the home folder unknown, a home-relative folder is empty text and nothing happens.
    env.userDatabase.home.reset();
    EXPECT_EQ(disk.deleteContentsOfFolder(disk.homeRelativePath("")), 0u);
    EXPECT_EQ(snapshotTree(t.path()), before);
    ASSERT_EQ(::chdir(previous), 0);
}

} // namespace
