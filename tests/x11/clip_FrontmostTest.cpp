#include "clip_Support.h"
#include "fx_Support.h"
#include "platform/Platform.h"
#include "platform/SystemLayout.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/testing/FixedUserDatabase.h"
#include "platform/x11/X11Desktop.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The pid of the active window as another program reads it.
std::string activePidByOtherProgram() {
    std::string out = clip::runTool("xdotool", {"getactivewindow", "getwindowpid"});
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// The desktop keeps what it read of the active window while nothing changes, and reads again at
// once when the active window or the window's class changes: no question is answered stale.
TEST(ClipFrontmost, TheActiveWindowIsKeptUntilItOrItsClassChanges) {
    if (!fx::haveDisplay())
        GTEST_SKIP() << "needs an X server";
    platform::x11::X11Desktop desktop;
    ASSERT_TRUE(desktop.isAvailable());
    int desktopChanges = 0;
    desktop.onCurrentDesktopChanged([&] { ++desktopChanges; });

    clip::ClipboardOwner first({{}, "clip-first", "ClipFirst", "", false});
    ASSERT_TRUE(first.ready());
    ASSERT_TRUE(fx::waitUntil([&] { return desktop.activeWindowPid() == pid_t(first.pid()); }));
    EXPECT_EQ(desktop.activeWindowClass(), "ClipFirst");
    const auto trips = desktop.roundTrips();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(desktop.activeWindowPid(), pid_t(first.pid()));
        EXPECT_EQ(desktop.activeWindowClass(), "ClipFirst");
    }
    EXPECT_EQ(desktop.roundTrips(), trips) << "an unchanged active window was read again";

    clip::ClipboardOwner second({{}, "clip-second", "ClipSecond", "", false});
    ASSERT_TRUE(second.ready());
    ASSERT_TRUE(
        fx::waitUntil([&] { return activePidByOtherProgram() == std::to_string(second.pid()); }));
    EXPECT_EQ(desktop.activeWindowPid(), pid_t(second.pid()));
    EXPECT_EQ(desktop.activeWindowClass(), "ClipSecond");

    clip::runTool("xdotool", {"getactivewindow", "set_window", "--class", "ClipRenamed"});
    EXPECT_EQ(desktop.activeWindowClass(), "ClipRenamed");
    EXPECT_EQ(desktop.activeWindowPid(), pid_t(second.pid()));
    EXPECT_EQ(desktopChanges, 0);
}

// What the clipboard poll asks at every copy is kept for the active window, yet an entry
// installed meanwhile names the application at once.
TEST(ClipFrontmost, TheFrontmostBundleIsKeptUntilTheWindowOrTheEntriesChange) {
    if (!fx::haveDisplay())
        GTEST_SKIP() << "needs an X server";
    testing_support::TempDir dir;
    const std::string root = std::filesystem::canonical(dir.path()).string();
    auto installed = std::make_shared<platform::Platform>();
    installed->locations = platform::SystemLayout::freedesktop({});
    installed->locations.systemRoot = root + "/system";
    installed->userDatabase =
        std::make_shared<platform::testing::FixedUserDatabase>(root + "/home");
    platform::Platform::install(installed);
    dir.makeDir("system/usr/share/applications");
    dir.makeDir("home/.local/share/applications");

    platform::linuxbackend::LinuxWorkspace workspace;
    auto desktop = std::make_shared<platform::x11::X11Desktop>();
    ASSERT_TRUE(desktop->isAvailable());
    workspace.setDesktopProvider(desktop);

    clip::ClipboardOwner editor({{}, "clip-editor", "ClipEditor", "", false});
    ASSERT_TRUE(editor.ready());
    ASSERT_TRUE(fx::waitUntil([&] {
        const auto app = workspace.frontmostApplicationBundle();
        return app && app->processIdentifier == pid_t(editor.pid());
    }));
    EXPECT_FALSE(workspace.frontmostApplicationBundle()->bundleURL);
    const auto trips = desktop->roundTrips();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(workspace.frontmostApplicationBundle()->processIdentifier, pid_t(editor.pid()));
    EXPECT_EQ(desktop->roundTrips(), trips) << "the active window was read again";

    const std::string entry =
        dir.writeFile("system/usr/share/applications/org.example.Editor.desktop",
                      "[Desktop Entry]\nType=Application\nName=Editor\n"
                      "Exec=/usr/bin/editor\nStartupWMClass=ClipEditor\n");
    const auto app = workspace.frontmostApplicationBundle();
    ASSERT_TRUE(app && app->bundleURL);
    EXPECT_EQ(app->bundleURL->path(), entry);
    EXPECT_EQ(workspace.frontmostApplication()->bundleURL->path(), entry);
    platform::Platform::install(nullptr);
}

} // namespace
