#include "formats/ExecLine.h"
#include "formats/DesktopEntry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Arguments = std::optional<std::vector<std::string>>;
using platform::ExecPiece;
using platform::ExecWord;

ExecPiece text(std::string t) {
    return {std::move(t), 0};
}

ExecPiece code(char c) {
    return {{}, c};
}

TEST(ExecLine, WordsKeepTheirQuotingAndFieldCodes) {
    struct Case {
        std::string exec;
        std::optional<std::vector<ExecWord>> words;
    };
    const std::vector<Case> cases = {
        {"foo %U", {{{{text("foo")}}, {{code('U')}}}}},
        {R"(a"b c"%u)", {{{{text("ab c"), code('u')}, true}}}},
        {R"(--name=%c "%%" 100%)",
         {{{{text("--name="), code('c')}}, {{text("%")}, true}, {{text("100%")}}}}},
        {R"("" "x\"y\\z")", {{{{}, true}, {{text(R"(x"y\z)")}, true}}}},
        {"sh -c 'true' $HOME",
         {{{{text("sh")}},
           {{text("-c")}},
           {{text("'true'")}, false, true},
           {{text("$HOME")}, false, true}}}},
        {R"("$HOME")", {{{{text("$HOME")}, true}}}},
        {" \t\n", std::vector<ExecWord>{}},
        {"foo %d %D %n %N %v %m %k %i %F %f",
         {{{{text("foo")}},
           {{code('d')}},
           {{code('D')}},
           {{code('n')}},
           {{code('N')}},
           {{code('v')}},
           {{code('m')}},
           {{code('k')}},
           {{code('i')}},
           {{code('F')}},
           {{code('f')}}}}},
        {"foo %z", std::nullopt},
        {"foo %5", std::nullopt},
        {R"("open)", std::nullopt},
        {R"("ends in a backslash\)", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(platform::tokenizeExecLine(c.exec), c.words);
    }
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
