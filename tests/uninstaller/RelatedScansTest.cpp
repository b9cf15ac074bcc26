#include "support/FileTestHelpers.h"
#include "support/TestPlatform.h"
#include "uninstaller/DVRelatedFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using testing_support::TempDir;

// The PaintPro bundle: bundle name and executable "PaintPro", identifier com.acme.dt.PaintPro.
std::string paintPro(const testing_support::TestPlatform& env) {
    return writeBundle(env.dir, "Applications/PaintPro.app",
                       {{"CFBundleName", "PaintPro"},
                        {"CFBundleExecutable", "PaintPro"},
                        {"CFBundleIdentifier", "com.acme.dt.PaintPro"}});
}

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(RelatedScans, FolderAndLibraryScans) {
    testing_support::TestPlatform env;
    const std::string app = paintPro(env);
    struct Case {
        const char* what;
        std::vector<std::string>
            files; // relative to the scanned folder; a trailing "/" is a folder
        std::vector<std::string> library; // what scanLibraryFolder keeps
        std::vector<std::string> folder;  // what scanFolder keeps
    };
    const Case cases[] = {
        {"related items inside a related folder",
         {"PaintPro/PaintPro.db", "PaintPro/cache/"},
         {"PaintPro/PaintPro.db"},
         {"PaintPro"}},
        {"nothing related inside: the folder itself",
         {"PaintPro/cache/"},
         {"PaintPro"},
         {"PaintPro"}},
        {"an empty related folder", {"PaintPro/"}, {"PaintPro"}, {"PaintPro"}},
        {"a related plain file is not kept by the Library scan",
         {"PaintPro.log"},
         {},
         {"PaintPro.log"}},
        {"unrelated entries", {"Acme/PaintPro.db", "Other.plist"}, {}, {}},
    };
    TempDir t0;
    for (const auto& c : cases) {
        TempDir t;
        for (const auto& f : c.files)
            f.back() == '/' ? (void)t.makeDir("L/" + f) : (void)t.writeFile("L/" + f, "");
        EXPECT_EQ(relativePaths(scanLibraryFolder(app, t / "L"), t / "L"), c.library) << c.what;
        EXPECT_EQ(relativePaths(scanFolder(app, t / "L"), t / "L"), c.folder) << c.what;
    }

    EXPECT_TRUE(scanFolder(app, t0.path() + "/missing").empty());
    EXPECT_TRUE(scanFolder(app, "").empty());
    EXPECT_TRUE(scanLibraryFolder(app, "").empty());
}

TEST(RelatedScans, LibraryScanEndsAtARelatedFolderItCannotRead) {
    testing_support::TestPlatform env;
    const std::string app = paintPro(env);
    TempDir t;
    t.makeDir("L/PaintPro-A");
    t.makeDir("L/PaintPro-B");
    t.writeFile("L/PaintPro-C/PaintPro.cfg", "");
    ::chmod((t / "L/PaintPro-B").c_str(), 0);
    PermissionsApply permissions;
    ASSERT_TRUE(permissions.ok());
    std::vector<std::string> expected;
    for (const auto& name : listingOrder(t / "L")) {
        if (name == "PaintPro-B")
            break;
        expected.push_back(name == "PaintPro-A" ? name : "PaintPro-C/PaintPro.cfg");
    }
    EXPECT_EQ(relativePaths(scanLibraryFolder(app, t / "L"), t / "L"), expected);
}

TEST(RelatedScans, ALinkedRelatedFolderIsOfferedAsItselfNeverLookedThrough) {
    testing_support::TestPlatform env;
    const std::string app = paintPro(env);
    TempDir t;
    t.writeFile("elsewhere/PaintPro.cfg", "");
    t.makeSymlink("L/PaintPro-Link", t / "elsewhere");
    t.makeSymlink("L/PaintPro-Dangling", t / "nowhere");
    EXPECT_EQ(relativePaths(scanLibraryFolder(app, t / "L"), t / "L"),
              std::vector<std::string>{"PaintPro-Link"});
}

TEST(RelatedScans, TwoLevels) {
    testing_support::TestPlatform env;
    const std::string app = paintPro(env);
    struct Case {
        const char* what;
        std::vector<std::string> files;
        bool firstMatchOnly;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"first match: the first level wins",
         {"Acme/PaintPro", "PaintPro Helper/"},
         true,
         {"PaintPro Helper"}},
        {"first match: one level down", {"Acme/PaintPro"}, true, {"Acme/PaintPro"}},
        {"every match, a kept folder is not looked into",
         {"paintpro/settings.json", "misc/paintpro.json"},
         false,
         {"paintpro", "misc/paintpro.json"}},
        {"nothing", {"misc/other"}, false, {}},
        {"never deeper than two levels", {"a/b/PaintPro"}, false, {}},
    };
    for (const auto& c : cases) {
        TempDir t;
        for (const auto& f : c.files)
            f.back() == '/' ? (void)t.makeDir("F/" + f) : (void)t.writeFile("F/" + f, "");
        EXPECT_EQ(relativePaths(scanTwoLevels(app, t / "F", c.firstMatchOnly), t / "F"), c.kept)
            << c.what;
    }
    // The second level is never listed through a link.
    TempDir t;
    t.writeFile("outside/PaintPro.cfg", "");
    t.makeSymlink("F/link", t / "outside");
    EXPECT_TRUE(scanTwoLevels(app, t / "F", false).empty());
}

TEST(RelatedScans, TemporaryItemFoldersLookOnlyAtTheFirstUserFolder) {
    testing_support::TestPlatform env;
    const std::string app = paintPro(env);
    const std::string folders = "system/private/var/folders/";
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"cache then temporary items",
         {"xx/user/C/com.acme.dt.PaintPro/", "xx/user/C/other/", "xx/user/T/PaintPro.tmp"},
         {"xx/user/C/com.acme.dt.PaintPro", "xx/user/T/PaintPro.tmp"}},
        {"a missing T ends the scan after C", {"xx/user/C/PaintPro.c"}, {"xx/user/C/PaintPro.c"}},
        {"an empty first-level folder is its own user folder", {"xx/"}, {}},
        {"a first-level entry that is no folder ends the scan", {"xx"}, {}},
    };
    for (const auto& c : cases) {
        testing_support::TestPlatform local;
        for (const auto& f : c.files)
            f.back() == '/' ? (void)local.dir.makeDir(folders + f)
                            : (void)local.dir.writeFile(folders + f, "");
        const std::string bundle = paintPro(local);
        EXPECT_EQ(relativePaths(scanTemporaryItemFolders(bundle),
                                local.dir / folders.substr(0, folders.size() - 1)),
                  c.kept)
            << c.what;
    }
    // The first folder that cannot be read ends the scan with what it kept before.
    {
        testing_support::TestPlatform local;
        local.dir.writeFile(folders + "xx/user/C/PaintPro.x", "");
        local.dir.makeDir(folders + "xx/user/T");
        local.dir.makeDir(folders + "yy/other");
        ::chmod((local.dir / (folders + "yy")).c_str(), 0);
        PermissionsApply permissions;
        ASSERT_TRUE(permissions.ok());
        const bool xxFirst = listingOrder(local.dir / folders).front() == "xx";
        EXPECT_EQ(scanTemporaryItemFolders(paintPro(local)).size(), xxFirst ? 1u : 0u);
    }
    // The user folder is the only one looked at: with two, just the one listed first.
    testing_support::TestPlatform local;
    local.dir.writeFile(folders + "xx/u1/C/PaintPro.1", "");
    local.dir.makeDir(folders + "xx/u1/T");
    local.dir.writeFile(folders + "xx/u2/C/PaintPro.2", "");
    local.dir.makeDir(folders + "xx/u2/T");
    const std::string first = listingOrder(local.dir / (folders + "xx")).front();
    EXPECT_EQ(
        relativePaths(scanTemporaryItemFolders(paintPro(local)), local.dir / (folders + "xx")),
        std::vector<std::string>{first + "/C/PaintPro." + first.substr(1)});
}

TEST(RelatedScans, HomeDotEntriesAndReceipts) {
    testing_support::TestPlatform env;
    const std::string app = paintPro(env);
    for (const char* name : {".paintpro", ".PaintProRC", "paintpro", ".", ".other"})
        if (std::string(name) != ".")
            env.dir.writeFile(std::string("home/") + name, "");
    EXPECT_EQ(sorted(relativePaths(scanHomeDotEntries(app), env.home)),
              (std::vector<std::string>{".PaintProRC", ".paintpro"}));

    const std::string receipts = "system/private/var/db/receipts/";
    for (const char* name :
         {"com.acme.dt.PaintPro.bom", "com.acme.dt.PaintPro.plist", "com.acme.dt.PaintPro.BOM",
          "com.acme.dt.PaintPro.pkg", "com.other.bom"})
        env.dir.writeFile(receipts + name, "");
    EXPECT_EQ(
        sorted(relativePaths(findInstallReceipts(app), env.dir / "system/private/var/db/receipts")),
        (std::vector<std::string>{"com.acme.dt.PaintPro.bom", "com.acme.dt.PaintPro.plist"}));

    const std::string anonymous =
        writeBundle(env.dir, "Applications/Anon.app", {{"CFBundleName", "com"}});
    EXPECT_TRUE(findInstallReceipts(anonymous).empty()) << "no identifier, no receipts";

    env.userDatabase.home.reset();
    EXPECT_TRUE(scanHomeDotEntries(app).empty());
}

} // namespace
