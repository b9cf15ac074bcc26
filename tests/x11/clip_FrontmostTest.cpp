#include "clip_Support.h"
#include "fx_Support.h"
#include "platform/x11/X11Desktop.h"

#include <gtest/gtest.h>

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

} // namespace
