#include "support/FileTestHelpers.h"
#include "support/TestPlatform.h"
#include "uninstaller/DVRelatedFiles.h"

#include <gtest/gtest.h>

namespace {

RelatedNameKeys paintProKeys() {
    return RelatedNameKeys{{"PaintPro", "PaintPro", "com.acme.dt.PaintPro"},
                           "com.acme.dt",
                           std::vector<std::string>{"PaintPro"}};
}

TEST(RelatedNameKeys, DerivedFromTheBundlesNamesAndIdentifier) {
    testing_support::TestPlatform env;
    struct Case {
        const char* what;
        platform::PlistDictionary info;
        RelatedNameKeys keys;
    };
    const Case cases[] = {
        {"the application's own component found by name",
         {{"CFBundleName", "PaintPro"},
          {"CFBundleExecutable", "PaintPro"},
          {"CFBundleIdentifier", "com.acme.dt.PaintPro"}},
         paintProKeys()},
        {"no component holds the name: the third one is taken",
         {{"CFBundleDisplayName", "Paint Pro"}, {"CFBundleIdentifier", "com.acme.tools.PaintPro"}},
         {{"Paint Pro", "Paint Pro", "com.acme.tools.PaintPro"},
          "com.acme",
          std::vector<std::string>{"tools", "PaintPro"}}},
        {"two components: names only",
         {{"CFBundleName", "PaintPro"}, {"CFBundleIdentifier", "acme.PaintPro"}},
         {{"PaintPro", "acme.PaintPro"}, std::nullopt, std::nullopt}},
        {"no identifier",
         {{"CFBundleName", "PaintPro"}},
         {{"PaintPro"}, std::nullopt, std::nullopt}},
        {"empty components are kept; an empty name is contained in nothing",
         {{"CFBundleName", ""}, {"CFBundleIdentifier", "com..acme.x"}},
         {{"", "com..acme.x"}, "com.", std::vector<std::string>{"acme", "x"}}},
        {"nothing readable", {}, {{}, std::nullopt, std::nullopt}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string bundle =
            writeBundle(env.dir, "Applications/App" + std::to_string(++n) + ".app", c.info);
        EXPECT_EQ(makeRelatedNameKeys(bundle), c.keys) << c.what;
    }
}

TEST(RelatedNameKeys, TheLocalisedDisplayNameComesAfterTheInfoPlistNames) {
    testing_support::TestPlatform env;
    const std::string bundle =
        writeBundle(env.dir, "Applications/P.app",
                    {{"CFBundleName", "PaintPro"}, {"CFBundleIdentifier", "com.acme.dt.malprofi"}});
    env.dir.writeFile("Applications/P.app/Contents/Resources/en.lproj/InfoPlist.strings",
                      "\"CFBundleDisplayName\" = \"Malprofi\";");
    ::unsetenv("LANGUAGE");
    RelatedNameKeys keys = makeRelatedNameKeys(bundle);
    EXPECT_EQ(keys.names,
              (std::vector<std::string>{"PaintPro", "Malprofi", "com.acme.dt.malprofi"}));
    EXPECT_EQ(keys.companyPrefix, "com.acme.dt");
}

TEST(RelatedNames, NameAndCompanyRules) {
    const RelatedNameKeys keys = paintProKeys();
    struct Case {
        std::string name;
        bool related;
    };
    const Case cases[] = {
        {"com.acme.dt.PaintPro.plist", true},
        {"PaintPro", true},
        {"paintpro-helper.log", true},
        {"group.com.acme.dt.shared.PaintPro", true}, // company rule
        {"iCloud.com.acme.dt.PaintPro", true},
        {"com.acme.dt.PaintPro", true}, // the identifier is one of the names
        {"com.acme.dt.Updater.plist", false},
        {"Acme", false},
        {"COM.ACME.DT.shared.PaintPro", false}, // the company prefix is case-sensitive
        {"com.acme.dt", false},                 // nothing after the prefix
        {"com.acme.dt.", false},
        {"x.com.acme.dtPaintPro", true}, // the rest "PaintPro" holds the tail
        {"com.acme.dt..PaintPro", true}, // empty pieces are dropped before counting
        {"My PaintPro.plist", false},    // names must start the entry
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isRelatedName(c.name, keys), c.related) << c.name;

    const RelatedNameKeys unicode{{"İnk"}, std::nullopt, std::nullopt};
    EXPECT_TRUE(isRelatedName("i\u0307nk.plist", unicode));
    EXPECT_TRUE(isRelatedName("İNK data", unicode));
    EXPECT_FALSE(isRelatedName("ink.plist", unicode));
    const RelatedNameKeys sharpS{{"Maße"}, std::nullopt, std::nullopt};
    EXPECT_TRUE(isRelatedName("MA\u1E9EE.cfg", sharpS));
    EXPECT_FALSE(isRelatedName("\xFF\xFE", sharpS));

    // Empty texts relate nothing, whichever rule they would feed.
    const RelatedNameKeys empty{{"", ""}, "com.acme", std::vector<std::string>{"", ""}};
    EXPECT_FALSE(isRelatedName("anything.at.all", empty));
    EXPECT_FALSE(isRelatedName("x.com.acme.y.z", empty));
}

} // namespace
