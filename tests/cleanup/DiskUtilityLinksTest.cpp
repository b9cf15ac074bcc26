#include "cleanup/DVDiskUtility.h"
#include "support/FileTestHelpers.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

using testing_support::snapshotTree;
using testing_support::TempDir;

// A folder to clean, full of links that lead out of it: to a folder beside it, to the home
// folder, to a file, to themselves; some named like the entries an operation selects.
struct LinkFarm {
    TempDir t;
    std::string home;
    std::string folder = t / "f";
    std::string outside = t / "outside";

    explicit LinkFarm(const std::string& homeFolder) : home(homeFolder) {
        t.writeFileOfSize("outside/big", 5000);
        t.writeFileOfSize("outside/sub/x.download", 10);
        t.writeFileOfSize("f/plain.txt", 10);
        t.makeSymlink("f/link-outside", outside);
        t.makeSymlink("f/link-home", home);
        t.makeSymlink("f/link-file", outside + "/big");
        t.makeSymlink("f/link.download", outside);
        t.makeSymlink("f/loop", t / "f/loop");
        t.makeSymlink("f/loopA", t / "f/loopB");
        t.makeSymlink("f/loopB", t / "f/loopA");
        t.makeSymlink("f/nested/inner-link", outside + "/sub");
        t.makeSymlink("f/nested/inner.download", outside + "/sub");
        t.writeFileOfSize("f/nested/deeper/x.download", 10);
    }
    std::uint64_t link(const char* name) const { return ownSize(folder + "/" + name); }
    std::uint64_t everything() const {
        return 10 + link("link-outside") + link("link-home") + link("link-file") +
               link("link.download") + link("loop") + link("loopA") + link("loopB") +
               ownSize(folder + "/nested") + link("nested/inner-link") +
               link("nested/inner.download") + ownSize(folder + "/nested/deeper") + 10;
    }
};

struct Operation {
    const char* name;
    std::function<std::uint64_t(const std::string&)> run;
    std::function<std::uint64_t(const LinkFarm&)> expected;
};

const std::vector<Operation>& operations() {
    auto& disk = DVDiskUtility::shared();
    static const std::vector<Operation> ops = {
        {"deleteContentsOfFolder", [&](auto& f) { return disk.deleteContentsOfFolder(f); },
         [](const LinkFarm& farm) {
             return farm.everything() - ownSize(farm.folder + "/nested");
         }},
        {"deleteFilesWithExtensions",
         [&](auto& f) { return disk.deleteFilesWithExtensions(f, {"download"}); },
         [](const LinkFarm& farm) {
             return farm.link("link.download") + farm.link("nested/inner.download") + 10;
         }},
        {"deleteEntriesWithPrefix",
         [&](auto& f) { return disk.deleteEntriesWithPrefix(f, "LINK"); },
         [](const LinkFarm& farm) {
             return farm.link("link-outside") + farm.link("link-home") + farm.link("link-file") +
                    farm.link("link.download");
         }},
        {"deleteEntriesContaining", [&](auto& f) { return disk.deleteEntriesContaining(f, "oop"); },
         [](const LinkFarm& farm) {
             return farm.link("loop") + farm.link("loopA") + farm.link("loopB");
         }},
        {"directorySize",
         [&](auto& f) { return static_cast<std::uint64_t>(disk.directorySize(f)); },
         [](const LinkFarm& farm) {
             return farm.everything();
         }},
        {"deleteItem on the links",
         [&](auto& f) {
             for (const char* name :
                  {"link-outside/", "link-home", "link-file", "loop", "nested/inner-link/"})
                 disk.deleteItem(f + "/" + name);
             return std::uint64_t{0};
         },
         [](const LinkFarm&) {
             return std::uint64_t{0};
         }},
        {"deleteItem on the folder",
         [&](auto& f) {
             disk.deleteItem(f);
             return std::uint64_t{0};
         },
         [](const LinkFarm&) {
             return std::uint64_t{0};
         }},
    };
    return ops;
}

TEST(DiskUtilityLinks, NothingOutsideTheGivenFolderIsTouchedAndLinksCountAsThemselves) {
    testing_support::TestPlatform env;
    env.dir.writeFile("home/precious", "keep me");
    env.dir.writeFileOfSize("home/Library/Caches/c", 3);
    const std::string homeBefore = snapshotTree(env.home);
    for (const auto& op : operations()) {
        LinkFarm farm(env.home);
        const std::string outsideBefore = snapshotTree(farm.outside);
        const std::uint64_t expected = op.expected(farm);
        EXPECT_EQ(op.run(farm.folder), expected) << op.name;
        EXPECT_EQ(snapshotTree(farm.outside), outsideBefore) << op.name;
        EXPECT_EQ(snapshotTree(env.home), homeBefore) << op.name;
    }
}

TEST(DiskUtilityLinks, ADeleteGivenALinkDoesNotCleanWhereItLeads) {
    testing_support::TestPlatform env;
    TempDir t;
    t.writeFileOfSize("target/a.download", 10);
    t.makeSymlink("via", t / "target");
    const std::string before = snapshotTree(t / "target");
    auto& disk = DVDiskUtility::shared();
    for (const std::string& path : {t / "via", t / "via/"}) {
        EXPECT_EQ(disk.deleteContentsOfFolder(path), 0u);
        EXPECT_EQ(disk.deleteFilesWithExtensions(path, {"download"}), 0u);
        EXPECT_EQ(disk.deleteEntriesWithPrefix(path, ""), 0u);
        EXPECT_EQ(disk.deleteEntriesContaining(path, "a"), 0u);
    }
    EXPECT_EQ(snapshotTree(t / "target"), before);
}

TEST(DiskUtilityLinks, ALinkToTheRootIsRemovedAsALink) {
    // Runs only once the other link cases hold, so a fault cannot reach the real root.
    testing_support::TestPlatform env;
    TempDir t;
    struct stat rootBefore;
    ASSERT_EQ(::stat("/bin/sh", &rootBefore), 0);
    auto& disk = DVDiskUtility::shared();
    {
        LinkFarm probe(env.home);
        for (const auto& op : operations()) {
            LinkFarm farm(env.home);
            const std::string outsideBefore = snapshotTree(farm.outside);
            op.run(farm.folder);
            ASSERT_EQ(snapshotTree(farm.outside), outsideBefore) << op.name;
        }
    }
    int planted = 0;
    // A fresh folder holding a link to the root and a deeper one named like a selected entry.
    auto plant = [&] {
        std::string f = "f" + std::to_string(++planted);
        t.makeSymlink(f + "/root", "/");
        t.makeSymlink(f + "/deep/root.download", "/");
        return t / f;
    };
    const std::uint64_t link = std::string("/").size();
    std::string f = plant();
    EXPECT_EQ(disk.directorySize(f), static_cast<std::int64_t>(2 * link + ownSize(f + "/deep")));
    EXPECT_EQ(disk.deleteFilesWithExtensions(f, {"download"}), link);
    EXPECT_EQ(disk.deleteEntriesWithPrefix(f, "root"), link);
    EXPECT_EQ(disk.deleteEntriesContaining(plant(), "oo"), link);
    EXPECT_EQ(disk.deleteContentsOfFolder(plant()), 2 * link);
    f = plant();
    disk.deleteItem(f + "/root/");
    EXPECT_FALSE(exists(f + "/root"));
    disk.deleteItem(f);
    EXPECT_FALSE(exists(f));
    struct stat rootAfter;
    ASSERT_EQ(::stat("/bin/sh", &rootAfter), 0);
    EXPECT_EQ(rootAfter.st_ino, rootBefore.st_ino);
}

} // namespace
