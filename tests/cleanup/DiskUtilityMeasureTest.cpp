#include "cleanup/DVDiskUtility.h"
#include "support/FileTestHelpers.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

std::uint64_t ownSize(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

TEST(DiskUtilityHome, RealHomeFolderComesFromTheUserDatabaseEveryTime) {
    testing_support::TestPlatform env;
    auto& disk = DVDiskUtility::shared();
    EXPECT_EQ(disk.realHomeFolder(), env.home);
    EXPECT_EQ(disk.homeRelativePath("/Library/Caches"), env.home + "/Library/Caches");

    struct Case {
        std::optional<std::string> home;
        std::string realHome;
        std::string relative;
    };
    const Case cases[] = {
        {std::nullopt, "", ""}, // no record
        {"", "", ""},           // a record without a home
        {"/", "/", ""},         // a root home never makes root paths, however it is spelled
        {"/.", "/.", ""},
        {"//", "//", ""},
        {"/tmp/..", "/tmp/..", ""},
        {"relative/home", "relative/home", ""},
        {"/home/someone", "/home/someone", "/home/someone/Library/Caches"},
    };
    for (const auto& c : cases) {
        env.userDatabase.home = c.home;
        EXPECT_EQ(disk.realHomeFolder(), c.realHome) << c.home.value_or("<none>");
        EXPECT_EQ(disk.homeRelativePath("/Library/Caches"), c.relative)
            << c.home.value_or("<none>");
    }
}

TEST(DiskUtilityMeasure, SizesFolderTestsAndLinks) {
    testing_support::TestPlatform env;
    testing_support::TempDir t;
    t.writeFileOfSize("file100", 100);
    t.makeDir("empty");
    t.writeFileOfSize("tree/a", 100);
    t.writeFileOfSize("tree/sub/b", 50);
    t.writeFileOfSize("tree/sub/c", 50);
    t.writeFileOfSize("outside/big", 5000);
    t.makeSymlink("tree/link-out", t / "outside");
    t.makeSymlink("linkToFolder", t / "outside");
    t.makeSymlink("linkToFile", t / "outside/big");
    t.makeSymlink("dangling", t / "nowhere");
    auto& disk = DVDiskUtility::shared();

    struct SizeCase {
        std::string path;
        std::uint64_t size;
    };
    const SizeCase items[] = {
        {t / "file100", 100},
        {t / "missing", 0},
        {"", 0},
        // A link is its own size, never its target's.
        {t / "linkToFile", (t / "outside/big").size()},
        {t / "linkToFolder/", (t / "outside").size()},
        {t / "dangling", (t / "nowhere").size()},
    };
    for (const auto& c : items)
        EXPECT_EQ(disk.sizeOfItem(c.path), c.size) << c.path;

    const std::uint64_t sub = ownSize(t / "tree/sub");
    const std::uint64_t link = (t / "outside").size();
    const SizeCase folders[] = {
        {t / "empty", 0},
        // Everything below, subfolders' own entries included, the folder's own not; the link
        // to a large folder counts as the link.
        {t / "tree", 100 + sub + 50 + 50 + link},
        {t / "tree/", 100 + sub + 50 + 50 + link},
        {t / "missing", 0},
        {t / "file100", 0},
        {t / "linkToFolder", 0},
        {"", 0},
    };
    for (const auto& c : folders)
        EXPECT_EQ(disk.directorySize(c.path), static_cast<std::int64_t>(c.size)) << c.path;

    struct FolderCase {
        std::string path;
        bool isDirectory;
    };
    const FolderCase tests[] = {
        {t / "empty", true},
        {t / "file100", false},
        {t / "linkToFolder", true},
        {t / "linkToFile", false},
        {t / "dangling", false},
        {t / "missing", false},
        {"", false},
    };
    for (const auto& c : tests)
        EXPECT_EQ(disk.isDirectory(c.path), c.isDirectory) << c.path;
}

} // namespace
