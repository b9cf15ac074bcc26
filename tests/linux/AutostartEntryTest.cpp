#include "LinuxTestSupport.h"

#include "platform/linux/XdgAutostartLoginItems.h"
#include "platform/testing/FixedUserDatabase.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using platform::linuxbackend::XdgAutostartLoginItems;
namespace fs = std::filesystem;

namespace {

// Other processes may be slow to answer on a loaded machine.
constexpr auto generous = std::chrono::seconds(15);

constexpr const char* identifier = "com.drevalo.LauncherApplication";

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool haveTool(const char* path) {
    return access(path, X_OK) == 0;
}

// A program at that path that writes the path it was started as into $TOLVANE_MARKER.
std::string writeProgram(const testing_support::TempDir& dir, const std::string& relative) {
    const std::string path =
        dir.writeFile(relative, "#!/bin/sh\nprintf '%s' \"$0\" > \"$TOLVANE_MARKER\"\n");
    chmod(path.c_str(), 0755);
    return path;
}

} // namespace

// The entry must start exactly the program it names, whatever its path holds: the desktop's
// own launcher (gio) starts it and the program reports where it was started from.
TEST(AutostartEntry, StartsTheNamedProgramWhateverItsPathHolds) {
    if (!haveTool("/usr/bin/gio") || !haveTool("/usr/bin/desktop-file-validate"))
        GTEST_SKIP() << "gio or desktop-file-validate missing";
    linux_tests::PrivateBus::address();
    const std::vector<std::string> programs = {
        "plain/tolvane-launcher",
        "with space/tolvane launcher",
        "quote\"dollar$tick`/launcher",
        "back\\slash/launcher",
        "semi;colon & amp/launcher",
        // A percent sign, alone, doubled or before a field code's letter, and text beyond ASCII.
        "100%/launcher",
        "50%% off/launcher",
        "%u %f/launcher",
        "caf\xC3\xA9 \xE2\x82\xAC/launcher",
    };
    for (const std::string& relative : programs) {
        SCOPED_TRACE(relative);
        testing_support::TempDir dir;
        const std::string program = writeProgram(dir, relative);
        XdgAutostartLoginItems items(dir / "autostart", program);
        ASSERT_TRUE(items.isAvailable());
        ASSERT_TRUE(items.setEnabled(identifier, true));
        const std::string entry = dir / "autostart/com.drevalo.LauncherApplication.desktop";
        EXPECT_TRUE(items.isEnabled(identifier));

        linux_tests::ChildProcess validate("/usr/bin/desktop-file-validate", {entry});
        EXPECT_EQ(validate.waitForExit(), 0) << readAll(entry);

        const std::string marker = dir / "marker";
        linux_tests::ChildProcess launch("/usr/bin/gio", {"launch", entry},
                                         {{"TOLVANE_MARKER", marker}});
        EXPECT_EQ(launch.waitForExit(), 0);
        EXPECT_TRUE(linux_tests::waitUntil([&] { return readAll(marker) == program; }, generous))
            << readAll(marker) << "\n"
            << readAll(entry);
    }
}

TEST(AutostartEntry, ExecQuotesEveryArgumentAndEscapesFieldCodes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/usr/bin/tolvane-launcher", "\"/usr/bin/tolvane-launcher\""},
        {"/opt/My Apps/launcher", "\"/opt/My Apps/launcher\""},
        {"/opt/a\"b$c`d/l", "\"/opt/a\\\\\"b\\\\$c\\\\`d/l\""},
        {"/opt/back\\slash/l", "\"/opt/back\\\\\\\\slash/l\""},
        // A literal percent sign is doubled, not taken for a field code.
        {"/opt/100%/l", "\"/opt/100%%/l\""},
        {"/opt/tab\there", ""},
        // Bytes that are not UTF-8 cannot be written in an entry at all.
        {"/opt/caf\xE9/l", ""},
        {"/opt/\xC3/l", ""},
        {"/opt/\xED\xA0\x80/l", ""},
        {"/opt/caf\xC3\xA9/l", "\"/opt/caf\xC3\xA9/l\""},
    };
    for (const auto& [argument, expected] : cases) {
        SCOPED_TRACE(argument);
        EXPECT_EQ(XdgAutostartLoginItems::execArgument(argument), expected);
    }
}

// Launchers look for the program an Exec line names first before they undo its escapes, so a
// path with "%" is started through env, which they find.
TEST(AutostartEntry, APathWithAPercentSignIsStartedThroughEnv) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/usr/bin/tolvane-launcher", "\"/usr/bin/tolvane-launcher\""},
        {"/opt/100%/l", "env \"/opt/100%%/l\""},
        {"/opt/caf\xE9/l", ""},
    };
    for (const auto& [program, expected] : cases) {
        SCOPED_TRACE(program);
        EXPECT_EQ(XdgAutostartLoginItems::execLine(program), expected);
    }
}

// A program whose path cannot be written in an entry has no login item, and says why; nothing
// is written.
TEST(AutostartEntry, APathNoEntryCanNameIsRefusedWithAReason) {
    testing_support::TempDir dir;
    struct Case {
        const char* name;
        std::string program;
        bool available;
        const char* reasonMentions;
    };
    const std::vector<Case> cases = {
        {"plain", "/opt/tolvane/tolvane-launcher", true, nullptr},
        {"percent sign", "/opt/100%/tolvane-launcher", true, nullptr},
        {"not UTF-8", "/opt/caf\xE9/tolvane-launcher", false, "UTF-8"},
        {"a line feed", "/opt/line\nfeed/tolvane-launcher", false, "control character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XdgAutostartLoginItems items(dir / "autostart", c.program);
        EXPECT_EQ(items.isAvailable(), c.available);
        const std::string reason = items.unavailableReason();
        if (c.reasonMentions) {
            EXPECT_NE(reason.find(c.reasonMentions), std::string::npos) << reason;
            EXPECT_FALSE(items.setEnabled(identifier, true));
            EXPECT_FALSE(fs::exists(dir / "autostart/com.drevalo.LauncherApplication.desktop"));
        } else {
            EXPECT_EQ(reason, "");
        }
    }
    EXPECT_EQ(XdgAutostartLoginItems("", "/opt/tolvane/l").unavailableReason(), "");
}

// The launcher beside the running program keeps the folder's bytes.
TEST(AutostartEntry, TheLauncherBesideThisProgramIsInItsFolder) {
    const std::string launcher = XdgAutostartLoginItems::programBesideThisOne("tolvane-launcher");
    ASSERT_FALSE(launcher.empty());
    EXPECT_EQ(fs::path(launcher).parent_path(), fs::read_symlink("/proc/self/exe").parent_path());
    EXPECT_EQ(fs::path(launcher).filename(), "tolvane-launcher");
}

TEST(AutostartEntry, EnablingReplacesWholeAndDisablingRemoves) {
    testing_support::TempDir dir;
    const std::string entry = dir / "config/autostart/com.drevalo.LauncherApplication.desktop";
    XdgAutostartLoginItems items(dir / "config/autostart", "/usr/bin/tolvane-launcher");

    EXPECT_TRUE(items.setEnabled(identifier, false)) << "nothing to remove is no failure";
    dir.writeFile("config/autostart/com.drevalo.LauncherApplication.desktop", "stale");
    ASSERT_TRUE(items.setEnabled(identifier, true));
    EXPECT_EQ(readAll(entry), XdgAutostartLoginItems::entryText("/usr/bin/tolvane-launcher"));
    ASSERT_TRUE(items.setEnabled(identifier, true)) << "again: still one whole entry";
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "config/autostart"))
        ++files;
    EXPECT_EQ(files, 1u) << "no temporary file is left beside it";

    dir.writeFile("config/autostart/other.desktop", "[Desktop Entry]\n");
    ASSERT_TRUE(items.setEnabled(identifier, false));
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(items.isEnabled(identifier));
    EXPECT_TRUE(fs::exists(dir / "config/autostart/other.desktop")) << "other entries stay";
}

TEST(AutostartEntry, FolderFollowsTheConfigurationHomeThenTheHomeFolder) {
    struct Case {
        const char* label;
        std::optional<std::string> configHome, home, recordHome;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"configuration home", "/cfg", "/home/a", "/home/b", "/cfg/autostart"},
        {"relative configuration home is ignored", "cfg", "/home/a", std::nullopt,
         "/home/a/.config/autostart"},
        {"home from the environment", std::nullopt, "/home/a/", std::nullopt,
         "/home/a/.config/autostart"},
        {"home from the user database", std::nullopt, std::nullopt, "/home/b",
         "/home/b/.config/autostart"},
        {"no home at all", std::nullopt, std::nullopt, std::nullopt, ""},
        {"the root is no home", std::nullopt, "/", std::nullopt, ""},
    };
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    const std::optional<std::string> keepConfig =
        savedConfig ? std::optional<std::string>(savedConfig) : std::nullopt;
    const std::optional<std::string> keepHome =
        savedHome ? std::optional<std::string>(savedHome) : std::nullopt;
    auto put = [](const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        put("XDG_CONFIG_HOME", c.configHome);
        put("HOME", c.home);
        platform::testing::FixedUserDatabase users(c.recordHome);
        EXPECT_EQ(XdgAutostartLoginItems::defaultAutostartFolder(users), c.expected);
    }
    put("XDG_CONFIG_HOME", keepConfig);
    put("HOME", keepHome);
}

TEST(AutostartEntry, RefusesWhatItCannotWriteSafely) {
    testing_support::TempDir dir;
    XdgAutostartLoginItems items(dir / "autostart", "/usr/bin/tolvane-launcher");
    for (const char* bad : {"", ".", "..", "../escape", "a/b"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(items.setEnabled(bad, true));
    }
    EXPECT_FALSE(fs::exists(dir / "escape.desktop"));

    EXPECT_FALSE(XdgAutostartLoginItems(dir / "autostart", "/bin/line\nbreak").isAvailable());
    EXPECT_FALSE(XdgAutostartLoginItems("", "/usr/bin/tolvane-launcher").isAvailable());
    EXPECT_FALSE(
        XdgAutostartLoginItems("", "/usr/bin/tolvane-launcher").setEnabled(identifier, true));

    dir.writeFile("blocked", "a file where the folder belongs");
    XdgAutostartLoginItems blocked(dir / "blocked", "/usr/bin/tolvane-launcher");
    EXPECT_FALSE(blocked.setEnabled(identifier, true));
}
