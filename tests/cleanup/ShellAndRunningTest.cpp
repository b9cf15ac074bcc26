#include "app/AppDelegate.h"
#include "cleanup/DVShellUtility.h"
#include "support/FileTestHelpers.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

namespace {

TEST(ShellUtility, RunsTheLineThroughShAndReturnsItsOutput) {
    testing_support::TempDir t;
    t.writeFile("marker", "");
    struct Case {
        std::string line;
        std::optional<std::string> folder;
        std::optional<std::string> output;
    };
    const Case cases[] = {
        {"printf 'hello\\n'", std::nullopt, "hello\n"},
        {"true", std::nullopt, ""},
        {"printf 'caf\\303\\251'", std::nullopt, "café"},
        {"printf 'bad \\377 byte'", std::nullopt, std::nullopt},
        {"printf '\\355\\240\\200'", std::nullopt, std::nullopt}, // an encoded surrogate
        {"echo out; echo err >&2; exit 3", std::nullopt, "out\n"},
        {"pwd -P; ls", t.path(), t.path() + "\nmarker\n"},
        {"pwd", t / "missing", std::nullopt},
        {"pwd", std::string(), std::nullopt},
        {"head -c 200000 /dev/zero | tr '\\0' 'a'", std::nullopt, std::string(200000, 'a')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DVShellUtility::shared().runShellCommand(c.line, c.folder), c.output) << c.line;
}

TEST(ShellUtility, TheLineIsOneArgumentNeverSplitFurther) {
    // Quotes and semicolons reach the shell as written.
    EXPECT_EQ(DVShellUtility::shared().runShellCommand("set -- 'a b' c; echo $#"), "2\n");
}

TEST(ApplicationRunning, MatchesTheExactBundleIdentifier) {
    auto t = testing_support::makeTestPlatform();
    AppDelegate delegate;
    platform::RunningApplication withId;
    withId.bundleIdentifier = "com.acme.PaintPro";
    platform::RunningApplication withoutId;
    t.workspace.applications = {withoutId, withId};
    struct Case {
        std::string identifier;
        bool running;
    };
    const Case cases[] = {
        {"com.acme.PaintPro", true},
        {"com.acme.paintpro", false},
        {"com.acme.PaintPr", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(delegate.isApplicationRunning(c.identifier), c.running) << c.identifier;
    t.workspace.applications.clear();
    EXPECT_FALSE(delegate.isApplicationRunning("com.acme.PaintPro"));
}

} // namespace
