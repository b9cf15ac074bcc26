#include "formats/ExecLine.h"
#include "formats/DesktopEntry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// The cases spell a word with only the members they need; GCC 12 warns about the members left to
// their default initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using Arguments = std::optional<std::vector<std::string>>;
using platform::ExecWord;
using Codes = std::vector<ExecWord::FieldCode>;

TEST(ExecLine, WordsKeepTheirQuotingAndFieldCodes) {
    struct Case {
        std::string exec;
        std::optional<std::vector<ExecWord>> words;
    };
    const std::vector<Case> cases = {
        {"foo %U", {{{"foo"}, {"", Codes{{0, 'U'}}}}}},
        {R"(a"b c"%u)", {{{"ab c", Codes{{4, 'u'}}, true}}}},
        {R"(--name=%c "%%" 100%)", {{{"--name=", Codes{{7, 'c'}}}, {"%", {}, true}, {"100%"}}}},
        {R"(%k%c)", {{{"", Codes{{0, 'k'}, {0, 'c'}}}}}},
        {R"("" "x\"y\\z")", {{{"", {}, true}, {R"(x"y\z)", {}, true}}}},
        {"sh -c 'true' $HOME",
         {{{"sh"}, {"-c"}, {"'true'", {}, false, true}, {"$HOME", {}, false, true}}}},
        {R"("$HOME")", {{{"$HOME", {}, true}}}},
        {" \t\n", std::vector<ExecWord>{}},
        {"foo %d %D %n %N %v %m %k %i %F %f",
         {{{"foo"},
           {"", Codes{{0, 'd'}}},
           {"", Codes{{0, 'D'}}},
           {"", Codes{{0, 'n'}}},
           {"", Codes{{0, 'N'}}},
           {"", Codes{{0, 'v'}}},
           {"", Codes{{0, 'm'}}},
           {"", Codes{{0, 'k'}}},
           {"", Codes{{0, 'i'}}},
           {"", Codes{{0, 'F'}}},
           {"", Codes{{0, 'f'}}}}}},
        {"foo %z", std::nullopt},
        {"foo %5", std::nullopt},
        {R"("open)", std::nullopt},
        {R"("ends in a backslash\)", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(platform::tokenizeExecLine(c.exec), c.words);
    }
    // Which words stand for their codes alone.
    const auto words = platform::tokenizeExecLine(R"(%U x%U "%U" %f%u)");
    ASSERT_TRUE(words);
    ASSERT_EQ(words->size(), 4u);
    EXPECT_EQ((*words)[0].soleFieldCode(), 'U');
    for (std::size_t i : {1u, 2u, 3u})
        EXPECT_FALSE((*words)[i].soleFieldCode()) << i;
    EXPECT_TRUE((*words)[0].isOnlyFieldCodes());
    EXPECT_FALSE((*words)[1].isOnlyFieldCodes());
    EXPECT_FALSE((*words)[2].isOnlyFieldCodes());
    EXPECT_TRUE((*words)[3].isOnlyFieldCodes());
}

// The program name and the launch both read the line through one tokenizer; these are the lines
// on which two separate readings used to disagree.
TEST(ExecLine, TheProgramAndTheLaunchReadALineAlike) {
    struct Case {
        std::string exec;
        Arguments split;  // field codes removed
        Arguments launch; // field codes expanded (Name=Paint, Icon=paint)
    };
    const std::string entryPath = "/home/ann/.local/share/applications/paint.desktop";
    const std::vector<Case> cases = {
        // A code outside the format's list makes the line invalid for both.
        {"paint %z", std::nullopt, std::nullopt},
        {"paint 5%5", std::nullopt, std::nullopt},
        // A word of codes alone is no argument, not an empty one.
        {"paint %f%u", {{"paint"}}, {{"paint"}}},
        {"paint %c%k", {{"paint"}}, {{"paint", "Paint" + entryPath}}},
        // Codes and "%%" read the same inside quotes.
        {R"(sh -c "echo %c > out")",
         {{"sh", "-c", "echo  > out"}},
         {{"sh", "-c", "echo Paint > out"}}},
        {R"(echo "100%%")", {{"echo", "100%"}}, {{"echo", "100%"}}},
        {R"(paint "%U")", {{"paint", ""}}, {{"paint", ""}}},
        {R"(paint "")", {{"paint", ""}}, {{"paint", ""}}},
        {"paint 100%", {{"paint", "100%"}}, {{"paint", "100%"}}},
        {"paint --icon=%i %i", {{"paint", "--icon="}}, {{"paint", "--icon=", "--icon", "paint"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(platform::splitExecLine(c.exec), c.split);
        auto entry = platform::DesktopEntry::parse(
            "[Desktop Entry]\nType=Application\nName=Paint\nIcon=paint\nExec=" + c.exec + "\n");
        ASSERT_TRUE(entry);
        EXPECT_EQ(platform::launchArguments(*entry, entryPath), c.launch);
    }
}

} // namespace
