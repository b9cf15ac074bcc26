#include "ClipboardFixture.h"
#include "uninstaller/DVApplications.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using clipboard_tests::ClipboardFixture;
using clipboard_tests::titles;
using Names = std::vector<std::string>;

platform::Url app(const std::string& path) {
    return platform::Url::fileURLWithPath(path, true);
}

// System applications in nested folders, next to things that are not applications, and one
// application in the catalogue's folder.
struct AppsFixture : ClipboardFixture {
    AppsFixture() {
        for (const char* bundle :
             {"Xylo.app", "calc.app", "Beta.app", "beta.app", "alpha.app", "Utilities/Zed.app",
              "Foo.app/Contents/Inner.app", ".Hidden.app", "Deep/er/Still.app",
              "\xC3\x89"
              "clair.app",
              "E\xCC\x81"
              "clair.app"})
            t.dir.makeDir("system/System/Applications/" + std::string(bundle));
        t.dir.writeFile("system/System/Applications/notes.txt", "x");
        t.dir.makeDir("Applications/Local.app");
        DVApplications::shared().reloadApplications();
    }
    std::string sys(const std::string& name) const { return systemApps + "/" + name; }
};

TEST(ClipboardBlacklist, RefreshListsSystemAndCatalogueApplicationsSortedByLowerCaseName) {
    AppsFixture f;
    DVClipboard model;
    model.refreshApplications();
    Names scanned = titles(model.systemApplications);
    std::sort(scanned.begin(), scanned.end());
    EXPECT_EQ(scanned, (Names{"Beta.app",
                              "E\xCC\x81"
                              "clair.app",
                              "Foo.app", "Still.app", "Xylo.app", "Zed.app", "alpha.app",
                              "beta.app", "calc.app",
                              "\xC3\x89"
                              "clair.app"}))
        << "bundles are listed, not entered; hidden entries and files are skipped";

    const Names sorted = titles(model.applicationsSorted);
    ASSERT_EQ(sorted.size(), 11u);
    EXPECT_EQ(sorted[0], "alpha.app");
    EXPECT_EQ(Names(sorted.begin() + 1, sorted.begin() + 3) == (Names{"Beta.app", "beta.app"}) ||
                  Names(sorted.begin() + 1, sorted.begin() + 3) == (Names{"beta.app", "Beta.app"}),
              true)
        << "names differing only in case sort next to each other";
    EXPECT_EQ(Names(sorted.begin() + 3, sorted.begin() + 9),
              (Names{"calc.app", "Foo.app", "Local.app", "Still.app", "Xylo.app", "Zed.app"}))
        << "an upper-case X sorts after a lower-case c";
    Names accented(sorted.begin() + 9, sorted.end());
    std::sort(accented.begin(), accented.end());
    EXPECT_EQ(accented, (Names{"E\xCC\x81"
                               "clair.app",
                               "\xC3\x89"
                               "clair.app"}))
        << "canonically equivalent names sort together, after the unaccented letters";
    for (const auto& url : model.applicationsSorted)
        EXPECT_TRUE(url.hasDirectoryPath());
}

TEST(ClipboardBlacklist, AnApplicationInBothSourcesIsListedTwice) {
    AppsFixture f;
    f.t.dir.makeDir("Applications/Xylo.app");
    DVApplications::shared().reloadApplications();
    DVClipboard model;
    model.refreshApplications();
    const Names sorted = titles(model.applicationsSorted);
    EXPECT_EQ(std::count(sorted.begin(), sorted.end(), "Xylo.app"), 2);
}

TEST(ClipboardBlacklist, MembershipIsByPathPrefixOfABlacklistedEntry) {
    AppsFixture f;
    DVClipboard model;
    model.addToBlacklist(app(f.sys("Foo.app")));
    struct Case {
        std::string path;
        bool blacklisted;
    };
    const std::vector<Case> cases = {
        {f.sys("Foo.app"), true},
        {f.sys("Fo"), true}, // a blacklisted path that merely extends the application's path
        {f.systemApps, true},
        {f.sys("Foo.app/Contents/MacOS/foo"), false},
        {f.sys("Foo.apps"), false},
        {f.sys("Xylo.app"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model.isBlacklisted(app(c.path)), c.blacklisted) << c.path;
    EXPECT_FALSE(DVClipboard().isBlacklisted(app(f.sys("Foo.app")))) << "an empty blacklist";
}

TEST(ClipboardBlacklist, AddingStoresTheSortedBlacklistAndIgnoresWhatIsAlreadyCovered) {
    AppsFixture f;
    DVClipboard model;
    model.refreshApplications();
    model.addToBlacklist(app(f.sys("Xylo.app")));
    model.addToBlacklist(app(f.sys("calc.app")));
    const Names expected = {
        platform::Url::fileURLWithPath(f.sys("calc.app"), true).absoluteString(),
        platform::Url::fileURLWithPath(f.sys("Xylo.app"), true).absoluteString()};
    EXPECT_EQ(f.storedBlacklist(), expected);
    EXPECT_EQ(titles(model.blacklistedApplicationsSorted), (Names{"calc.app", "Xylo.app"}));
    EXPECT_EQ(std::count(model.applicationsSorted.begin(), model.applicationsSorted.end(),
                         app(f.sys("Xylo.app"))),
              1)
        << "the selectable list changes only at the next refresh";

    for (const auto& again : {f.sys("Xylo.app"), f.sys("Xy")}) {
        model.addToBlacklist(app(again));
        EXPECT_EQ(model.blacklistedApplicationsSorted.size(), 2u) << again;
    }
    EXPECT_EQ(f.storedBlacklist(), expected);

    model.refreshApplications();
    for (const auto& name : titles(model.applicationsSorted))
        EXPECT_TRUE(name != "Xylo.app" && name != "calc.app") << name;
}

TEST(ClipboardBlacklist, RemovalIsByWholeUrlAndMakesTheApplicationSelectableAtOnce) {
    AppsFixture f;
    DVClipboard model;
    model.addToBlacklist(app(f.sys("Xylo.app")));
    model.refreshApplications();

    // Same path, but the text form lacks the folder's trailing "/": not the same URL.
    model.removeFromBlacklist(platform::Url::fileURLWithPath(f.sys("Xylo.app"), false));
    EXPECT_EQ(model.blacklistedApplicationsSorted.size(), 1u);
    model.refreshApplications();
    const std::size_t selectable = model.applicationsSorted.size();

    model.removeFromBlacklist(model.blacklistedApplicationsSorted[0]);
    EXPECT_TRUE(model.blacklistedApplicationsSorted.empty());
    EXPECT_EQ(f.storedBlacklist(), Names{}) << "the stored blacklist is rewritten";
    ASSERT_EQ(model.applicationsSorted.size(), selectable + 1);
    const Names sorted = titles(model.applicationsSorted);
    const auto at = std::find(sorted.begin(), sorted.end(), "Xylo.app");
    ASSERT_NE(at, sorted.end());
    EXPECT_EQ(*(at - 1), "Still.app") << "inserted in sort order";
    EXPECT_EQ(*(at + 1), "Zed.app") << "inserted in sort order";
}

TEST(ClipboardBlacklist, ADeletedApplicationLeavesTheBlacklistAtTheNextRefresh) {
    AppsFixture f;
    DVClipboard model;
    model.addToBlacklist(app(f.sys("Xylo.app")));
    model.addToBlacklist(app(f.sys("alpha.app")));
    std::filesystem::remove(f.sys("Xylo.app"));
    model.refreshApplications();
    EXPECT_EQ(titles(model.blacklistedApplicationsSorted), Names{"alpha.app"});
    EXPECT_EQ(f.storedBlacklist()->size(), 2u) << "the store keeps it until the next change";
    model.addToBlacklist(app(f.sys("calc.app")));
    EXPECT_EQ(f.storedBlacklist()->size(), 2u);
}

TEST(ClipboardBlacklist, WithoutASystemApplicationsFolderTheListsStayAsTheyWere) {
    AppsFixture f;
    DVClipboard model;
    model.addToBlacklist(app(f.sys("alpha.app")));
    model.refreshApplications();
    const auto before = model.applicationsSorted;
    const auto blacklisted = model.blacklistedApplicationsSorted;
    std::filesystem::remove_all(f.systemApps);
    model.refreshApplications();
    EXPECT_EQ(model.applicationsSorted, before);
    EXPECT_EQ(model.blacklistedApplicationsSorted, blacklisted);
}

TEST(ClipboardBlacklist, StoredDataThatDoesNotDecodeIsAnEmptyBlacklist) {
    const std::vector<platform::PlistValue> stored = {
        platform::PlistValue("not a list"),
        platform::PlistValue(platform::PlistArray{platform::PlistValue("file:///x.app")}),
        platform::PlistValue(platform::PlistArray{
            platform::PlistValue(platform::PlistDictionary{{"relative", std::uint64_t(1)}})}),
    };
    for (const auto& value : stored) {
        AppsFixture f;
        f.storeRaw(keys::ClipboardBlacklistedApplications, value);
        DVClipboard model;
        model.refreshApplications();
        EXPECT_TRUE(model.blacklistedApplicationsSorted.empty());
        EXPECT_EQ(model.applicationsSorted.size(), 11u);
    }
}

TEST(ClipboardBlacklist, TheStoredFormIsAListOfKeyedUrls) {
    AppsFixture f;
    DVClipboard model;
    model.addToBlacklist(app(f.sys("Deep/er/Still.app")));
    const auto value = f.stored(keys::ClipboardBlacklistedApplications);
    ASSERT_TRUE(value && value->asArray());
    ASSERT_EQ(value->asArray()->size(), 1u);
    const auto& entry = value->asArray()->at(0);
    ASSERT_TRUE(entry.asDictionary());
    EXPECT_EQ(entry.asDictionary()->size(), 1u);
    EXPECT_EQ(*entry.find("relative")->asString(), "file://" + f.sys("Deep/er/Still.app") + "/");
}

} // namespace
