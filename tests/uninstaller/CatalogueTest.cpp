#include "support/FileTestHelpers.h"
#include "support/TestPlatform.h"
#include "uninstaller/DVApplications.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> names(const std::vector<platform::Url>& urls, const std::string& base) {
    std::vector<std::string> out;
    for (const auto& url : urls)
        out.push_back(url.path().substr(base.size() + 1));
    return out;
}

TEST(Catalogue, FindsBundlesAtAnyDepthSortedByNameIgnoringCase) {
    testing_support::TestPlatform env;
    auto& apps = env.dir;
    apps.makeDir("Applications/Zeta.app/Contents");
    apps.makeDir("Applications/alpha.app");
    apps.makeDir("Applications/Utilities/Beta.app");
    apps.makeDir("Applications/Outer.app/Contents/Helpers/Inner.app");
    apps.makeDir("Applications/.Hidden.app");
    apps.makeDir("Applications/.hidden-folder/Secret.app");
    apps.makeDir("Applications/Delta.APP");
    apps.writeFile("Applications/Gamma.app", "not a folder, still an application entry");
    apps.writeFile("Applications/readme.txt", "");
    // A link loop must not make the scan run forever; links are not entered.
    apps.makeSymlink("Applications/Loop", env.applications);
    apps.makeSymlink("Applications/Linked.app", env.applications + "/Zeta.app");

    const auto& catalogue = DVApplications::shared().applicationsSorted;
    EXPECT_EQ(names(catalogue, env.applications),
              (std::vector<std::string>{"alpha.app", "Utilities/Beta.app", "Gamma.app",
                                        "Linked.app", "Outer.app", "Zeta.app"}));
    EXPECT_TRUE(catalogue.front().hasDirectoryPath());
}

TEST(Catalogue, NamesEqualButForCaseKeepTheirScanOrder) {
    testing_support::TestPlatform env;
    env.dir.makeDir("Applications/one/Same.app");
    env.dir.makeDir("Applications/two/same.app");
    const auto order = listingOrder(env.applications);
    ASSERT_EQ(order.size(), 2u);
    DVApplications catalogue;
    EXPECT_EQ(names(catalogue.applicationsSorted, env.applications),
              (std::vector<std::string>{order[0] == "one" ? "one/Same.app" : "two/same.app",
                                        order[0] == "one" ? "two/same.app" : "one/Same.app"}));
}

TEST(Catalogue, PruningDropsVanishedBundlesWithoutRescanning) {
    testing_support::TestPlatform env;
    env.dir.makeDir("Applications/A.app");
    env.dir.makeDir("Applications/B.app");
    env.dir.makeDir("Applications/C.app");
    DVApplications catalogue;
    ASSERT_EQ(catalogue.applicationsSorted.size(), 3u);

    ::rmdir((env.applications + "/B.app").c_str());
    env.dir.makeDir("Applications/New.app");
    catalogue.pruneMissingApplications();
    EXPECT_EQ(names(catalogue.applicationsSorted, env.applications),
              (std::vector<std::string>{"A.app", "C.app"}));

    env.dir.makeDir("Applications/B.app");
    catalogue.pruneMissingApplications();
    EXPECT_EQ(catalogue.applicationsSorted.size(), 2u);
    catalogue.reloadApplications();
    EXPECT_EQ(names(catalogue.applicationsSorted, env.applications),
              (std::vector<std::string>{"A.app", "B.app", "C.app", "New.app"}));
}

TEST(Catalogue, AnApplicationsFolderThatCannotBeHadLeavesTheListAsItWas) {
    testing_support::TestPlatform env;
    env.platform->locations.applicationsFolder = env.dir / "none";
    DVApplications catalogue;
    EXPECT_TRUE(catalogue.applicationsSorted.empty());

    env.dir.makeDir("apps/Paint.app");
    env.platform->locations.applicationsFolder = env.dir / "apps";
    catalogue.reloadApplications();
    ASSERT_EQ(catalogue.applicationsSorted.size(), 1u);
    // Gone, or a plain file where the folder was: the catalogue keeps what it knew.
    for (const std::string& missing : {env.dir / "none", env.dir.writeFile("plain", "x")}) {
        env.platform->locations.applicationsFolder = missing;
        catalogue.reloadApplications();
        EXPECT_EQ(catalogue.applicationsSorted.size(), 1u) << missing;
    }
}

} // namespace
