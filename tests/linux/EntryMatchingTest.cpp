#include "LinuxTestSupport.h"

#include "platform/Platform.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/ProcessTable.h"
#include "support/FreedesktopRoot.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

using platform::RunningApplication;
using platform::linuxbackend::LinuxWorkspace;
namespace fs = std::filesystem;

namespace {

class EntryMatchingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { linux_tests::PrivateBus::address(); }
    void TearDown() override { platform::Platform::install(nullptr); }
};

struct Case {
    std::string label;
    std::string entryFile;  // below the temporary folder; empty for none
    std::string entryText;  // after the group header; "@" stands for the home folder
    std::string executable; // below the temporary folder: a copy of /bin/sleep
    std::optional<std::string> identifier;
    std::optional<std::string> localizedName;
    bool matched = true;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"application folder, by executable path", "home/.local/share/applications/foo.desktop",
         "Name=Foo\nExec=\"@/.local/opt/Foo/foo\" %F\n", "home/.local/opt/Foo/foo", std::nullopt,
         "Foo"},
        {"reverse-DNS entry started through PATH",
         "home/.local/share/applications/org.example.Paint.desktop",
         "Name=Paint\nExec=env GDK_BACKEND=x11 paint %U\n", "home/.local/bin/paint",
         "org.example.Paint", "Paint"},
        {"system entry, by executable name",
         "system/usr/share/applications/org.example.Viewer.desktop",
         "Name=Viewer\nExec=viewer %F\n", "home/unpacked/viewer", "org.example.Viewer", "Viewer"},
        {"known name of a browser", "system/usr/share/applications/firefox-esr.desktop",
         "Name=Firefox ESR\nExec=/usr/lib/firefox-esr/firefox-esr %u\n",
         "home/unpacked/firefox-esr", "org.mozilla.firefox", "Firefox ESR"},
        {"launcher entries say nothing", "home/.local/share/applications/script.desktop",
         "Name=Script\nExec=sh -c \"exec true\"\n", "home/unpacked/sh", std::nullopt, "sh", false},
        {"hidden entry is not an application", "home/.local/share/applications/quiet.desktop",
         "Name=Quiet\nExec=@/unpacked/quiet\nNoDisplay=true\n", "home/unpacked/quiet", std::nullopt,
         "quiet", false},
    };
    return table;
}

std::string withHome(std::string text, const std::string& home) {
    for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + home.size()))
        text.replace(at, 1, home);
    return text;
}

} // namespace

TEST_F(EntryMatchingTest, RunningProgramsAreMatchedToTheEntriesThatStartThem) {
    testing_support::TempDir dir;
    const std::string root = fs::canonical(dir.path()).string();
    const std::string home = root + "/home";
    testing_support::installFreedesktopRoot(root, {{"PATH", home + "/.local/bin"}});

    std::vector<linux_tests::ChildProcess> children;
    for (const Case& c : cases()) {
        testing_support::writeDesktopEntry(dir, c.entryFile, withHome(c.entryText, home));
        const std::string program = root + "/" + c.executable;
        fs::create_directories(fs::path(program).parent_path());
        fs::copy_file("/bin/sleep", program);
        children.emplace_back(program, std::vector<std::string>{"600"});
    }
    for (std::size_t i = 0; i < cases().size(); ++i)
        ASSERT_TRUE(linux_tests::waitUntil([&] {
            return linux_tests::executableOf(children[i].pid()) ==
                   root + "/" + cases()[i].executable;
        })) << cases()[i].label;

    LinuxWorkspace workspace;
    const auto apps = workspace.runningApplications();
    for (std::size_t i = 0; i < cases().size(); ++i) {
        const Case& c = cases()[i];
        SCOPED_TRACE(c.label);
        const auto app = workspace.runningApplicationWithProcessIdentifier(children[i].pid());
        ASSERT_TRUE(app);
        EXPECT_EQ(app->bundleIdentifier, c.identifier);
        EXPECT_EQ(app->localizedName, c.localizedName);
        if (c.matched) {
            ASSERT_TRUE(app->bundleURL);
            EXPECT_EQ(app->bundleURL->path(), root + "/" + c.entryFile);
        } else {
            EXPECT_FALSE(app->bundleURL);
        }
        // The list says the same of it.
        const auto listed =
            std::find_if(apps.begin(), apps.end(), [&](const RunningApplication& a) {
                return a.processIdentifier == children[i].pid();
            });
        ASSERT_NE(listed, apps.end());
        EXPECT_EQ(listed->bundleIdentifier, app->bundleIdentifier);
        EXPECT_EQ(listed->bundleURL, app->bundleURL);
    }
}

TEST_F(EntryMatchingTest, AnEntryAddedWhileRunningIsSeenAtTheNextQuery) {
    testing_support::TempDir dir;
    const std::string root = fs::canonical(dir.path()).string();
    const std::string home = root + "/home";
    testing_support::installFreedesktopRoot(root);
    dir.makeDir("home/.local/share/applications");

    const std::string program = root + "/home/Applications/Tool.AppImage";
    fs::create_directories(fs::path(program).parent_path());
    fs::copy_file("/bin/sleep", program);
    linux_tests::ChildProcess child(program, {"600"});
    ASSERT_TRUE(
        linux_tests::waitUntil([&] { return linux_tests::executableOf(child.pid()) == program; }));

    LinuxWorkspace workspace;
    EXPECT_FALSE(workspace.runningApplicationWithProcessIdentifier(child.pid())->bundleURL);
    const std::string entry = testing_support::writeDesktopEntry(
        dir, "home/.local/share/applications/org.example.Tool.desktop",
        "Name=Tool\nExec=" + program + "\n");
    const auto app = workspace.runningApplicationWithProcessIdentifier(child.pid());
    ASSERT_TRUE(app && app->bundleURL);
    EXPECT_EQ(app->bundleURL->path(), entry);
    EXPECT_EQ(app->bundleIdentifier, "org.example.Tool");
}

TEST_F(EntryMatchingTest, ApplicationsAreFoundByTheirDesktopFileId) {
    testing_support::TempDir dir;
    const std::string root = fs::canonical(dir.path()).string();
    testing_support::installFreedesktopRoot(root);
    const std::string user =
        dir.writeFile("home/.local/share/applications/org.example.Paint.desktop", "");
    const std::string shadowed =
        dir.writeFile("system/usr/share/applications/org.example.Paint.desktop", "");
    const std::string system =
        dir.writeFile("system/usr/share/applications/firefox-esr.desktop", "");

    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"org.example.Paint", user}, {"org.example.Paint.desktop", user},
        {"firefox-esr", system},     {shadowed, shadowed},
        {"unknown", std::nullopt},   {"usr/share/applications/firefox-esr.desktop", std::nullopt},
        {"", std::nullopt},
    };
    LinuxWorkspace workspace;
    for (const auto& [name, path] : cases)
        EXPECT_EQ(workspace.fullPathForApplication(name), path) << name;
}

TEST(EntryMatching, TheLaunchingDesktopsUnitNamesTheEntry) {
    using platform::linuxbackend::desktopIdFromCgroup;
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "app-gnome-org.gnome.Calculator-4242.scope\n",
         "org.gnome.Calculator"},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "app-org.kde.dolphin@6a1f0c.service\n",
         "org.kde.dolphin"},
        {"0::/user.slice/user@1000.service/app.slice/app-gnome-firefox\\x2desr-77.scope\n",
         "firefox-esr"},
        {"0::/user.slice/user@1000.service/app.slice/app-flatpak-org.example.App-12.scope\n",
         "org.example.App"},
        {"0::/user.slice/user@1000.service/app.slice/app-kde-foo.service\n", "foo"},
        {"0::/user.slice/user@1000.service/app.slice/app-foo.service\n", "foo"},
        {"12:pids:/\n0::/user.slice/user@1000.service/app.slice/"
         "app-gnome-org.gnome.Foo-1.scope\n",
         "org.gnome.Foo"},
        {"0::/user.slice/user@1000.service/app.slice/dbus-:1.2-org.gnome.Foo@0.service\n",
         std::nullopt},
        {"0::/user.slice/user@1000.service/app.slice\n", std::nullopt},
        {"0::/user.slice/user@1000.service/session.slice/app-a-b-c-d.scope\n", std::nullopt},
        {"0::/user.slice/user@1000.service/app.slice/app-gnome-bad\\x2-1.scope\n", std::nullopt},
        {"0::/init.scope\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, id] : cases)
        EXPECT_EQ(desktopIdFromCgroup(text), id) << text;
}
