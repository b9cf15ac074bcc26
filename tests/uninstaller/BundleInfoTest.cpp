#include "uninstaller/BundleInfo.h"
#include "cleanup/DVDiskUtility.h"
#include "formats/StringsFile.h"
#include "support/FileTestHelpers.h"
#include "support/TestPlatform.h"
#include "uninstaller/DVApplications.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

// Sets the locale variables for one test and puts the old values back.
class LanguageEnvironment {
public:
    LanguageEnvironment(const char* language, const char* lang) {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        if (language)
            ::setenv("LANGUAGE", language, 1);
        if (lang)
            ::setenv("LANG", lang, 1);
    }
    ~LanguageEnvironment() {
        for (auto& [name, value] : saved_) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
    }

private:
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

std::string utf16le(const std::u16string& text, bool bom) {
    std::string out = bom ? std::string("\xFF\xFE", 2) : std::string();
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

std::string utf16be(const std::u16string& text) {
    std::string out("\xFE\xFF", 2);
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c >> 8));
        out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
}

TEST(BundleInfo, InfoPlistReadersTakeTextValuesFromXmlAndBinary) {
    testing_support::TestPlatform env;
    platform::PlistDictionary info{{"CFBundleDisplayName", "Paint Pro"},
                                   {"CFBundleName", "PaintPro"},
                                   {"CFBundleExecutable", std::uint64_t{7}}};
    const std::string xml = writeBundle(env.dir, "Applications/X.app", info);
    const std::string binary = writeBundle(env.dir, "Applications/B.app", info, true);
    env.dir.writeFile("Applications/Corrupt.app/Contents/Info.plist", "<plist><dict><key>");
    env.dir.makeDir("Applications/Empty.app");
    env.dir.makeDir("Applications/Folder.app/Contents/Info.plist"); // a folder, not a file
    // A named pipe where the file belongs must not block the reader (nobody ever writes to it).
    env.dir.makeDir("Applications/Pipe.app/Contents");
    ASSERT_EQ(::mkfifo((env.applications + "/Pipe.app/Contents/Info.plist").c_str(), 0600), 0);

    auto& disk = DVDiskUtility::shared();
    for (const std::string& bundle : {xml, binary}) {
        EXPECT_EQ(disk.infoPlistDisplayName(bundle), "Paint Pro");
        EXPECT_EQ(disk.infoPlistBundleName(bundle), "PaintPro");
        EXPECT_EQ(disk.infoPlistExecutable(bundle), std::nullopt) << "not text";
    }
    for (const char* bundle : {"Corrupt.app", "Empty.app", "Folder.app", "Pipe.app", "Missing.app"})
        EXPECT_EQ(disk.infoPlistBundleName(env.applications + "/" + bundle), std::nullopt)
            << bundle;
}

TEST(BundleInfo, BundleIdentifierGoesThroughTheWorkspace) {
    testing_support::TestPlatform env;
    const std::string paint = writeBundle(env.dir, "Applications/PaintPro.app",
                                          {{"CFBundleIdentifier", "com.acme.dt.PaintPro"}});
    writeBundle(env.dir, "Applications/Blank.app", {{"CFBundleIdentifier", ""}});
    writeBundle(env.dir, "Applications/None.app", {{"CFBundleName", "None"}});
    env.dir.writeFile("Applications/File.app", "");

    struct Case {
        std::string nameOrPath;
        std::optional<std::string> identifier;
    };
    const Case cases[] = {
        {paint, "com.acme.dt.PaintPro"},
        {"PaintPro", "com.acme.dt.PaintPro"}, // a name, found in the applications folder
        {env.applications + "/Missing.app", std::nullopt},
        {env.applications + "/File.app", std::nullopt}, // no bundle opens on a plain file
        {env.applications + "/None.app", std::nullopt},
        {env.applications + "/Blank.app", std::nullopt}, // an empty identifier names nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(DVApplications::bundleIdentifierForApplication(c.nameOrPath), c.identifier)
            << c.nameOrPath;
}

TEST(BundleInfo, DisplayNameIsLocalisedForTheUsersLanguage) {
    testing_support::TestPlatform env;
    const std::string bundle =
        writeBundle(env.dir, "Applications/PaintPro.app", {{"CFBundleDisplayName", "Paint Pro"}});
    auto strings = [&](const std::string& language, const std::string& bytes) {
        env.dir.writeFile("Applications/PaintPro.app/Contents/Resources/" + language +
                              ".lproj/InfoPlist.strings",
                          bytes);
    };
    strings("de",
            utf16le(u"/* Lokalisiert */\n\"CFBundleDisplayName\" = \"Malprofi \u00DC\";\n", true));
    strings("de_AT", "CFBundleName = \"x\";"); // has no display name: Info.plist's shows
    strings("fr", utf16be(u"\"CFBundleDisplayName\" = \"Peintre\";"));
    strings("en", "// comment\n\"CFBundleDisplayName\" = \"Paint \\\"Pro\\\" \\U00e9\";\n");
    auto binary = platform::plist::encodeBinary(
        platform::PlistValue(platform::PlistDictionary{{"CFBundleDisplayName", "絵描き"}}));
    strings("ja", std::string(binary->begin(), binary->end()));
    env.dir.makeDir("Applications/PaintPro.app/Contents/Resources/es.lproj"); // no strings file

    struct Case {
        const char* language;
        const char* lang;
        std::string name;
    };
    const Case cases[] = {
        {nullptr, "de_DE.UTF-8", "Malprofi Ü"},
        {nullptr, "de_AT.UTF-8", "Paint Pro"},
        {nullptr, "fr_FR", "Peintre"},
        {"ja:de", "de_DE.UTF-8", "絵描き"},
        {nullptr, "ja_JP.UTF-8@x", "絵描き"},
        {nullptr, "es_ES.UTF-8", "Paint Pro"},
        {nullptr, "it_IT.UTF-8", "Paint \"Pro\" é"}, // falls back to English
        {nullptr, "C", "Paint \"Pro\" é"},
    };
    for (const auto& c : cases) {
        LanguageEnvironment language(c.language, c.lang);
        EXPECT_EQ(
            DVApplications::applicationDisplayName(platform::Url::fileURLWithPath(bundle, true)),
            c.name)
            << c.lang;
    }

    LanguageEnvironment german(nullptr, "de_DE.UTF-8");
    const std::string plain =
        writeBundle(env.dir, "Applications/Plain Tool.app", {{"CFBundleName", "P"}});
    EXPECT_EQ(DVApplications::applicationDisplayName(platform::Url::fileURLWithPath(plain, true)),
              "Plain Tool");
    EXPECT_EQ(DVApplications::applicationDisplayName(
                  platform::Url::fileURLWithPath(env.applications + "/Gone.app", true)),
              "Gone");
}

TEST(StringsFile, ParsesTheOldTextFormRobustly) {
    using Pairs = std::map<std::string, std::string>;
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<Pairs> pairs;
    };
    const Case cases[] = {
        {"plain pairs", "\"a\" = \"1\";\n\"b\"=\"2\";", Pairs{{"a", "1"}, {"b", "2"}}},
        {"bare words and a lone key", "key = value; \"solo\";",
         Pairs{{"key", "value"}, {"solo", "solo"}}},
        {"escapes", R"("k" = "tab\tquote\"slash\\ \U00DC\u20AC \101";)",
         Pairs{{"k", "tab\tquote\"slash\\ Ü€ A"}}},
        {"a surrogate pair", R"("k" = "\UD83D\UDE00";)", Pairs{{"k", "\xF0\x9F\x98\x80"}}},
        {"comments everywhere", "/* a */ \"k\" /* b */ = // c\n \"v\"; // end", Pairs{{"k", "v"}}},
        {"braces of a dictionary", "{ \"k\" = \"v\"; }", Pairs{{"k", "v"}}},
        {"a damaged pair is skipped", "\"a\" = ; \"b\" = \"2\";", Pairs{{"b", "2"}}},
        {"UTF-8 mark", "\xEF\xBB\xBF\"k\" = \"v\";", Pairs{{"k", "v"}}},
        {"UTF-16 without a mark", utf16le(u"\"k\" = \"v\";", false), Pairs{{"k", "v"}}},
        {"unterminated text", "\"k\" = \"never closed", std::nullopt},
        {"nothing", "", std::nullopt},
        {"garbage", std::string("\x00\x01\x02\x03", 4), std::nullopt},
        {"a binary list that is not a dictionary",
         [] {
             auto b = platform::plist::encodeBinary(platform::PlistValue(platform::PlistArray{}));
             return std::string(b->begin(), b->end());
         }(),
         std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseStringsFile(c.bytes), c.pairs) << c.what;
}

} // namespace
