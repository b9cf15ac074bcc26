#include "wayland/FocusFixture.h"

#include "platform/wayland/SwayWindowServer.h"

namespace {

using namespace focus_tests;
namespace k = keys;

// The focused window stays bright and the other is dimmed by the exact colour; the hole follows
// the focus as sway moves it, a click reaches the dimmed window through the dim (and focuses
// it), nothing of the program is in sway's tree, and quitting leaves no dim behind.
TEST_F(WlFocusMode, TheHoleFollowsTheFocusedWindowAndClicksGoThrough) {
    startProgram();
    std::string seen;
    EXPECT_TRUE(shows(false, true, seen))
        << "the right window, focused, is not alone bright: " << seen << "\n"
        << wl::swayWindows();

    ASSERT_TRUE(wl::sway({"focus", "left"}));
    EXPECT_TRUE(shows(true, false, seen)) << "the hole did not follow the focus left: " << seen;

    // The dim takes no input: the right window gets the click, and with it the focus.
    mouse.moveTo(950, 390);
    wl::settle(100);
    mouse.moveTo(960, 400);
    wl::settle(100);
    mouse.click();
    EXPECT_TRUE(wl::waitUntil(
        [&] { return wl::fileText(dir / "right-presses").find("press") != std::string::npos; },
        10000))
        << "the click did not reach the dimmed window";
    mouse.moveTo(5, 795);
    EXPECT_TRUE(shows(false, true, seen)) << "the hole did not follow the click's focus: " << seen;

    EXPECT_TRUE(wl::swayWindowsOf(program->process().processId()).empty())
        << "a window of the program mapped as an application window\n"
        << wl::swayWindows();
    const std::string log = program->stop();
    EXPECT_TRUE(shows(true, true, seen))
        << "the dim stayed after the program ended: " << seen << "\n"
        << log;
    EXPECT_TRUE(wl::storedBool(dir, k::FocusModeEnabled)) << log;
}

// The window list of sway's IPC: the focused window first, told at once when the focus moves,
// and nothing read while nothing changes (no timer behind it).
TEST_F(WlFocusMode, TheWindowListIsToldOfEachChangeAndReadsNothingMeanwhile) {
    platform::wayland::SwayWindowServer server;
    ASSERT_TRUE(server.isAvailable());
    int told = 0;
    ASSERT_TRUE(server.setChangeHandler([&] { ++told; }));
    const auto front = [&server]() -> long {
        const auto snapshot = server.snapshot(17);
        const auto& list = snapshot->windowList();
        return list && !list->empty() ? list->front().number.value_or(0) : 0;
    };
    EXPECT_EQ(front(), one(*right)) << wl::swayWindows();
    wl::settle(1000);
    const auto trees = server.treesRead();
    told = 0;
    wl::settle(2000);
    EXPECT_EQ(server.treesRead(), trees);
    EXPECT_EQ(told, 0);

    ASSERT_TRUE(wl::sway({"focus", "left"}));
    EXPECT_TRUE(wl::waitUntil([&] { return front() == one(*left); }));
    EXPECT_GE(told, 1);
    EXPECT_GT(server.treesRead(), trees);
}

} // namespace
