#include "x11/support/X11Support.h"

#include "platform/qt/QtOverlayWindow.h"
#include "platform/qt/QtPointerMonitor.h"
#include "platform/x11/X11Desktop.h"

#include <gtest/gtest.h>

#include <sstream>
#include <unistd.h>

namespace {

using platform::ActivationPolicy;

class FxPointer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fx::haveDisplay())
            GTEST_SKIP() << "no X server";
        ASSERT_TRUE(pointer.isAvailable());
    }
    platform::qtbackend::QtPointerMonitor pointer;
};

TEST_F(FxPointer, MonitorSeesRelativeMovesAndStopsWhenDropped) {
    fx::run("xdotool", {"mousemove", "300", "200"});
    int calls = 0;
    auto token = pointer.addGlobalMonitor(0xE0, [&] { ++calls; });
    ASSERT_TRUE(token);
    fx::settle(60);
    calls = 0;
    fx::run("xdotool", {"mousemove_relative", "--", "15", "10"});
    EXPECT_TRUE(fx::waitUntil([&] { return calls > 0; }));

    // Bottom-left origin on the 1280x800 main display.
    auto [px, py] = fx::xPointer();
    EXPECT_EQ(px, 315);
    EXPECT_EQ(py, 210);
    EXPECT_EQ(pointer.mouseLocation(), (platform::Point{315, 800 - 210}));
    // A warp reports no raw motion: the slow look at the pointer finds it.
    EXPECT_TRUE(pointer.hearsRawMotion());
    const int beforeWarp = calls;
    fx::run("xdotool", {"mousemove", "500", "400"});
    EXPECT_TRUE(fx::waitUntil([&] { return calls > beforeWarp; }));
    EXPECT_EQ(pointer.mouseLocation(), (platform::Point{500, 800 - 400}));

    token.reset();
    const int seen = calls;
    fx::run("xdotool", {"mousemove_relative", "--", "-20", "5"});
    fx::settle(150);
    EXPECT_EQ(calls, seen);

    // A mask without movement is refused.
    EXPECT_FALSE(pointer.addGlobalMonitor(0x2, [] {}));
}

class FxDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fx::haveDisplay())
            GTEST_SKIP() << "no X server";
        ASSERT_TRUE(desktop.isAvailable());
    }
    ActivationPolicy policyOf(long pid) {
        QCoreApplication::processEvents(); // a fresh reading of the windows
        return desktop.activationPolicyOf(pid_t(pid));
    }
    platform::x11::X11Desktop desktop;
};

TEST_F(FxDesktop, PoliciesFollowTheWindowsAProcessShows) {
    fx::ChildWindow normal({"fx-policy-normal", 100, 100, 200, 100});
    fx::ChildWindow tool({"fx-policy-tool", 400, 100, 200, 100, "#ffffff", "tool"});
    ASSERT_TRUE(normal.started() && tool.started());
    EXPECT_TRUE(fx::waitUntil([&] { return policyOf(normal.pid()) == ActivationPolicy::Regular; }));
    EXPECT_TRUE(fx::waitUntil([&] { return policyOf(tool.pid()) == ActivationPolicy::Accessory; }));

    // The program's own overlays never count as windows of an application.
    platform::qtbackend::QtWindowFactory factory;
    auto overlay = factory.createWindow({{0, 0}, {200, 200}}, 0, 2, false);
    overlay->setBackgroundColor({0, 0, 1, 1});
    overlay->orderFrontRegardless();
    fx::settle(100);
    EXPECT_EQ(policyOf(getpid()), ActivationPolicy::Prohibited);
    // A process without windows.
    EXPECT_EQ(policyOf(getppid()), ActivationPolicy::Prohibited);
}

TEST_F(FxDesktop, ActiveWindowOwnerAndDesktopChanges) {
    fx::ChildWindow a({"fx-active-A", 100, 100, 200, 100});
    fx::ChildWindow b({"fx-active-B", 400, 100, 200, 100});
    ASSERT_TRUE(a.started() && b.started());
    for (const fx::ChildWindow* w : {&a, &b, &a}) {
        fx::run("xdotool", {"windowactivate", "--sync", QString::number(w->window())});
        EXPECT_TRUE(fx::waitUntil([&] { return desktop.activeWindowPid() == pid_t(w->pid()); }));
    }

    int changes = 0;
    desktop.onCurrentDesktopChanged([&] { ++changes; });
    fx::run("xdotool", {"set_desktop", "1"});
    EXPECT_TRUE(fx::waitUntil([&] { return changes == 1; }));
    fx::run("xdotool", {"set_desktop", "0"});
    EXPECT_TRUE(fx::waitUntil([&] { return changes == 2; }));
}

} // namespace
