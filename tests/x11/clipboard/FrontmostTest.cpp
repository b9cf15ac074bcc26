#include "platform/Platform.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/x11/X11Desktop.h"
#include "support/FreedesktopRoot.h"
#include "support/TempDir.h"
#include "x11/clipboard/ClipboardOwner.h"
#include "x11/support/X11Support.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The pid of the active window as another program reads it.
std::string activePidByOtherProgram() {
    std::string out = clip::runTool("xdotool", {"getactivewindow", "getwindowpid"});
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// The desktop keeps what it read of the active window while nothing changes, and reads again at
// once when another window becomes active or the window names its class late: no question is
// answered stale.
TEST(ClipFrontmost, TheActiveWindowIsKeptUntilAnotherOneIsActiveOrItNamesItsClass) {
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

    // A window that shows before it names its class is read again once it does.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t late = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, late,
                      xcb_setup_roots_iterator(xcb_get_setup(c)).data->root, 100, 100, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(c, late);
    xcb_flush(c);
    clip::runTool("xdotool", {"windowactivate", "--sync", QString::number(late)});
    ASSERT_TRUE(fx::waitUntil([&] { return desktop.activeWindowPid() == pid_t(::getpid()); }));
    EXPECT_FALSE(desktop.activeWindowClass());
    clip::runTool("xdotool", {"set_window", "--class", "ClipLate", QString::number(late)});
    EXPECT_EQ(desktop.activeWindowClass(), "ClipLate");
    xcb_disconnect(c);
    EXPECT_EQ(desktopChanges, 0);
}

// A freedesktop layout in a temporary folder with empty application folders, and the workspace
// reading the X server's active window.
class ClipFrontmostEntries : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fx::haveDisplay())
            GTEST_SKIP() << "needs an X server";
        testing_support::installFreedesktopRoot(std::filesystem::canonical(dir.path()).string());
        dir.makeDir("system/usr/share/applications");
        dir.makeDir("home/.local/share/applications");
        desktop = std::make_shared<platform::x11::X11Desktop>();
        ASSERT_TRUE(desktop->isAvailable());
        workspace.setDesktopProvider(desktop);
    }
    void TearDown() override { platform::Platform::install(nullptr); }

    testing_support::TempDir dir;
    platform::linuxbackend::LinuxWorkspace workspace;
    std::shared_ptr<platform::x11::X11Desktop> desktop;
};

// What the clipboard poll asks at every copy is kept for the active window, yet an entry
// installed meanwhile names the application at once.
TEST_F(ClipFrontmostEntries, TheFrontmostBundleIsKeptUntilTheWindowOrTheEntriesChange) {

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
}

// With nothing on the blacklist the poll asks only whether an application is in front: the answer
// follows the active window as the full one does, from what is kept for that window.
TEST_F(ClipFrontmostEntries, WhetherAnApplicationIsInFrontFollowsTheActiveWindow) {
    pid_t gone = 0;
    {
        clip::ClipboardOwner editor({{}, "clip-front", "ClipFront", "", false});
        ASSERT_TRUE(editor.ready());
        gone = pid_t(editor.pid());
        ASSERT_TRUE(fx::waitUntil([&] {
            const auto app = workspace.frontmostApplicationBundle();
            return app && app->processIdentifier == gone;
        }));
        const auto trips = desktop->roundTrips();
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(workspace.hasFrontmostApplication());
        EXPECT_EQ(desktop->roundTrips(), trips) << "the active window was read again";
    }
    // Whatever the window manager makes active once the editor is gone, asked first and after
    // the full answer, the two agree.
    ASSERT_TRUE(fx::waitUntil([&] {
        const bool has = workspace.hasFrontmostApplication();
        const auto app = workspace.frontmostApplicationBundle();
        return has == app.has_value() && (!app || app->processIdentifier != gone);
    }));
    clip::ClipboardOwner next({{}, "clip-next", "ClipNext", "", false});
    ASSERT_TRUE(next.ready());
    ASSERT_TRUE(fx::waitUntil([&] {
        const bool has = workspace.hasFrontmostApplication();
        const auto app = workspace.frontmostApplicationBundle();
        return has && app && app->processIdentifier == pid_t(next.pid());
    }));
}

} // namespace
