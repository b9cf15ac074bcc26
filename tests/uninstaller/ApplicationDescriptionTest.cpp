#include "layout/ApplicationDescription.h"
#include "formats/DesktopEntry.h"
#include "support/FileTestHelpers.h"
#include "support/TestPlatform.h"
#include "uninstaller/DVRelatedFiles.h"
#include "uninstaller/FreedesktopHome.h"
#include "uninstaller/UninstallerWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// The message locale of one test, put back afterwards.
class MessagesLocale {
public:
    explicit MessagesLocale(const char* lang) {
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        ::setenv("LANG", lang, 1);
    }
    ~MessagesLocale() {
        for (auto& [name, value] : saved_)
            value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

using Text = std::optional<std::string>;

struct Expected {
    std::string label;
    std::string path; // below the temporary folder
    Text identifier, displayName, localizedDisplayName, bundleName, executableName, titleName,
        iconName;
    std::vector<std::string> bundleFiles; // below the temporary folder; "/" ends a folder
};

std::vector<std::string> relativeFiles(const std::vector<platform::Url>& urls,
                                       const std::string& base) {
    std::vector<std::string> out;
    for (const auto& url : urls)
        out.push_back(url.path().substr(base.size() + 1) + (url.hasDirectoryPath() ? "/" : ""));
    return out;
}

void expectDescription(const platform::SystemLayout& layout, const std::string& base,
                       const std::string& home, const Expected& e) {
    SCOPED_TRACE(e.label);
    const auto d = platform::describeApplication(layout, base + "/" + e.path, home);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->path, base + "/" + e.path);
    EXPECT_EQ(d->identifier, e.identifier);
    EXPECT_EQ(d->displayName, e.displayName);
    EXPECT_EQ(d->localizedDisplayName, e.localizedDisplayName);
    EXPECT_EQ(d->bundleName, e.bundleName);
    EXPECT_EQ(d->executableName, e.executableName);
    EXPECT_EQ(d->titleName, e.titleName);
    EXPECT_EQ(d->iconName, e.iconName);
    EXPECT_EQ(relativeFiles(d->bundleFiles, base), e.bundleFiles);
}

TEST(ApplicationDescription, EachLayoutDescribesItsOwnKindOfApplication) {
    MessagesLocale german("de_DE.UTF-8");
    FreedesktopHome fixture;
    const std::string base = fixture.env.dir.path();
    const std::string& home = fixture.home;
    writeBundle(fixture.env.dir, "Applications/PaintPro.app",
                {{"CFBundleDisplayName", "Paint Pro"},
                 {"CFBundleName", "PaintPro"},
                 {"CFBundleExecutable", "paintpro"},
                 {"CFBundleIdentifier", "com.acme.dt.PaintPro"}});
    fixture.env.dir.writeFile("Applications/PaintPro.app/Contents/Resources/de.lproj/"
                              "InfoPlist.strings",
                              "\"CFBundleDisplayName\" = \"Malprofi\";\n");
    writeBundle(fixture.env.dir, "Applications/Blank.app",
                {{"CFBundleIdentifier", ""}, {"CFBundleName", platform::PlistValue(true)}});

    const auto original = platform::SystemLayout::original(fixture.env.systemRoot);
    const std::vector<Expected> bundles = {
        {"a bundle",
         "Applications/PaintPro.app",
         "com.acme.dt.PaintPro",
         "Paint Pro",
         "Malprofi",
         "PaintPro",
         "paintpro",
         std::nullopt,
         std::nullopt,
         {"Applications/PaintPro.app/"}},
        {"a bundle whose values are no names",
         "Applications/Blank.app",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {"Applications/Blank.app/"}},
    };
    for (const auto& e : bundles)
        expectDescription(original, base, home, e);

    const auto& freedesktop = fixture.env.platform->locations;
    const std::string apps = "home/.local/share/applications/";
    const std::vector<Expected> entries = {
        {"an entry whose program is unpacked in the home",
         apps + "foo.desktop",
         std::nullopt,
         "Foo",
         "Foo",
         "foo",
         "foo",
         "Foo",
         std::nullopt,
         {apps + "foo.desktop", "home/.local/opt/Foo/"}},
        {"a reverse-DNS entry started through PATH",
         apps + "org.example.Paint.desktop",
         "org.example.Paint",
         "Malen",
         "Malen",
         "org.example.Paint",
         "paint",
         "Malen",
         std::nullopt,
         {apps + "org.example.Paint.desktop", "home/.local/bin/paint"}},
        {"an AppImage entry",
         apps + FreedesktopHome::kObsidianEntryName,
         std::nullopt,
         "Obsidian",
         "Obsidian",
         "appimagekit_0f3c9a2e-Obsidian",
         "Obsidian-1.5.3.AppImage",
         "Obsidian",
         "appimagekit_0f3c9a2e_obsidian",
         {apps + FreedesktopHome::kObsidianEntryName, "home/Applications/Obsidian-1.5.3.AppImage"}},
        {"an AppImage without an entry",
         "home/Applications/Obsidian-1.5.3.AppImage",
         std::nullopt,
         "Obsidian-1.5.3",
         "Obsidian-1.5.3",
         "Obsidian-1.5.3",
         "Obsidian-1.5.3.AppImage",
         "Obsidian-1.5.3",
         std::nullopt,
         {"home/Applications/Obsidian-1.5.3.AppImage"}},
    };
    for (const auto& e : entries)
        expectDescription(freedesktop, base, home, e);

    // Each layout knows only its own kind: a bundle is nothing on the entry layout, an entry
    // nothing on the bundle layout.
    EXPECT_FALSE(
        platform::describeApplication(freedesktop, base + "/Applications/PaintPro.app", home));
    EXPECT_FALSE(platform::describeApplication(original, fixture.fooEntry, home));
    EXPECT_FALSE(platform::describeApplication(original, base + "/Applications/Gone.app", home));
    EXPECT_FALSE(
        platform::describeApplication(freedesktop, base + "/" + apps + "gone.desktop", home));
    EXPECT_FALSE(platform::describeApplication(freedesktop, "", home));
}

TEST(ApplicationDescription, WithoutAHomeNoLaunchedProgramBecomesPartOfTheApplication) {
    FreedesktopHome fixture;
    const auto described =
        platform::describeApplication(fixture.env.platform->locations, fixture.fooEntry, "");
    ASSERT_TRUE(described);
    ASSERT_EQ(described->bundleFiles.size(), 1u);
    EXPECT_EQ(described->bundleFiles.front().path(), fixture.fooEntry);
}

// The search and the window work from the description they are handed: the entry is read once,
// when the application is described, and not again on the way to the result.
TEST(ApplicationDescription, TheSearchAndTheWindowUseTheDescriptionTheyAreGiven) {
    MessagesLocale plain("C");
    FreedesktopHome fixture;
    const std::string base = fixture.env.dir.path();
    const auto described = platform::describeApplication(fixture.env.platform->locations,
                                                         fixture.fooEntry, fixture.home);
    ASSERT_TRUE(described);
    const auto before = findRelatedFiles(fixture.fooEntry);

    // What the entry said stays in the description, even once the file says otherwise.
    fixture.entry("foo.desktop", "Name=Other\nExec=/usr/bin/other\n");
    EXPECT_EQ(findRelatedFiles(fixture.fooEntry, described), before);
    EXPECT_EQ(uninstallerwindow::applicationFileName(described, fixture.fooEntry, false), "Foo");
    EXPECT_EQ(uninstallerwindow::applicationFileName(fixture.fooEntry, false), "Other");
    const auto after = relativeFiles(findRelatedFiles(fixture.fooEntry), base);
    EXPECT_EQ(std::find(after.begin(), after.end(), "home/.local/opt/Foo/"), after.end());

    // Nothing described: the path alone leads the list, named by its file.
    const auto nothing = findRelatedFiles(base + "/home/gone.desktop", std::nullopt);
    ASSERT_FALSE(nothing.empty());
    EXPECT_EQ(nothing.front().path(), base + "/home/gone.desktop");
    EXPECT_EQ(
        uninstallerwindow::applicationFileName(std::nullopt, base + "/home/gone.desktop", true),
        "gone.desktop");
}

} // namespace
