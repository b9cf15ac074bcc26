#include "formats/DesktopEntry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Arguments = std::optional<std::vector<std::string>>;

TEST(DesktopEntry, ExecLinesSplitAsTheFormatQuotesThem) {
    struct Case {
        std::string exec; // as written in the file
        Arguments arguments;
        std::optional<std::string> program;
    };
    const std::vector<Case> cases = {
        {"foo", {{"foo"}}, "foo"},
        {"/opt/Foo/foo %F", {{"/opt/Foo/foo"}}, "/opt/Foo/foo"},
        {"foo --new-window %u", {{"foo", "--new-window"}}, "foo"},
        {R"("/home/me/My Apps/foo" %U)", {{"/home/me/My Apps/foo"}}, "/home/me/My Apps/foo"},
        {R"(/home/me/My\sApps/foo)", {{"/home/me/My", "Apps/foo"}}, "/home/me/My"},
        {R"(foo "a \\"quoted\\" arg" "back\\\\slash" "\\$HOME")",
         {{"foo", R"(a "quoted" arg)", R"(back\slash)", "$HOME"}},
         "foo"},
        {"env GDK_BACKEND=x11 LANG=C foo %U", {{"env", "GDK_BACKEND=x11", "LANG=C", "foo"}}, "foo"},
        {"/usr/bin/env -u SESSION_MANAGER foo",
         {{"/usr/bin/env", "-u", "SESSION_MANAGER", "foo"}},
         "foo"},
        {"env -i PATH=/bin --chdir /tmp foo",
         {{"env", "-i", "PATH=/bin", "--chdir", "/tmp", "foo"}},
         "foo"},
        {"foo --name=%c --icon %i -- %k", {{"foo", "--name=", "--icon", "--"}}, "foo"},
        {"foo 100%%", {{"foo", "100%"}}, "foo"},
        {"  foo   bar  ", {{"foo", "bar"}}, "foo"},
        {"env A=1", {{"env", "A=1"}}, std::nullopt},
        {"%U", std::vector<std::string>{}, std::nullopt},
        {R"("/opt/foo)", std::nullopt, std::nullopt},
        {"foo %z", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec);
        auto entry = platform::DesktopEntry::parse("[Desktop Entry]\nExec=" + c.exec + "\n");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->execArguments(), c.arguments);
        EXPECT_EQ(entry->execProgram(), c.program);
    }
}

TEST(DesktopEntry, OnlyTheMainGroupCountsAndItComesFirst) {
    const auto entry = platform::DesktopEntry::parse("# made by hand\n"
                                                     "\n"
                                                     "[Desktop Entry]\n"
                                                     "Type=Application\n"
                                                     "Name = Spaced Out \n"
                                                     "Name=Second\n"
                                                     "Comment=Line\\none\\ttab\\\\\n"
                                                     "NoDisplay=True\n"
                                                     "[Desktop Action new]\n"
                                                     "Name=Action\n"
                                                     "Hidden=true\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->string("Name"), "Spaced Out");
    EXPECT_EQ(entry->string("Comment"), "Line\none\ttab\\");
    EXPECT_FALSE(entry->boolean("NoDisplay")) << "only \"true\" is true";
    EXPECT_FALSE(entry->boolean("Hidden")) << "a key of another group";
    EXPECT_TRUE(entry->isShownApplication());
    EXPECT_FALSE(entry->string("Exec"));

    for (const std::string text : {"", "Name=x\n", "[Desktop Action]\nName=x\n", "[Desktop Entry\n",
                                   "[Desktop Entry]\n=value\n"})
        EXPECT_FALSE(platform::DesktopEntry::parse(text)) << text;
}

// An entry is UTF-8 throughout: a byte that is not, anywhere, or a NUL refuses the whole file.
TEST(DesktopEntry, OnlyWellFormedUtf8WithoutNulIsAnEntry) {
    const std::string head = "[Desktop Entry]\nType=Application\n";
    EXPECT_TRUE(platform::DesktopEntry::parse(head + "Name=Caf\xC3\xA9 \xF0\x9F\x8E\xA8\n"));
    for (const std::string& name :
         {std::string("Caf\xC3"), std::string("Caf\xC3\xA9\xFF"), std::string("\xC0\xAF"),
          std::string("\xED\xA0\x80"), std::string("\xF4\x90\x80\x80"), std::string("a\0b", 3)})
        EXPECT_FALSE(platform::DesktopEntry::parse(head + "Name=" + name + "\n"))
            << testing::PrintToString(name);
    EXPECT_FALSE(platform::DesktopEntry::parse(head + "# caf\xE9\nName=x\n"))
        << "a comment is part of the file too";
}

TEST(DesktopEntry, IdentifiersComeFromReverseDnsIdsOnly) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"org.gnome.Foo.desktop", "org.gnome.Foo"},
        {"org.example.Paint.desktop", "org.example.Paint"},
        {"com.google.Chrome.desktop", "com.google.Chrome"},
        {"io.github.some_one.Tool-2.desktop", "io.github.some_one.Tool-2"},
        {"foo.desktop", std::nullopt},
        {"firefox-esr.desktop", std::nullopt},
        {"org.Foo.desktop", std::nullopt},
        {"appimagekit_0f3c9a2e-Obsidian.desktop", std::nullopt},
        {"Org.gnome.Foo.desktop", std::nullopt},
        {"org..Foo.desktop", std::nullopt},
        {"org.gnome.9Foo.desktop", std::nullopt},
        {"org.gnome.Foo", std::nullopt},
    };
    for (const auto& [id, identifier] : cases)
        EXPECT_EQ(platform::reverseDnsIdentifier(id), identifier) << id;
    EXPECT_EQ(platform::desktopFileId("kde/org.kde.Foo.desktop"), "kde-org.kde.Foo.desktop");
}

} // namespace
