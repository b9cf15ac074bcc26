#include "wayland/VirtualPointer.h"
#include "wayland/WaylandSupport.h"

#include "platform/wayland/SwayWindowServer.h"
#include "settings/PreferenceKeys.h"

#include <QColor>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

namespace k = keys;

// Black at "60% Opacity" over white, as the compositor blends it: 255 x 0.4.
constexpr int dimmedWhite = 102;

bool isWhite(QRgb pixel) {
    return qRed(pixel) >= 253 && qGreen(pixel) >= 253 && qBlue(pixel) >= 253;
}

bool isDimmed(QRgb pixel) {
    return std::abs(qRed(pixel) - dimmedWhite) <= 2 && std::abs(qGreen(pixel) - dimmedWhite) <= 2 &&
           std::abs(qBlue(pixel) - dimmedWhite) <= 2;
}

std::string hex(QRgb pixel) {
    std::ostringstream s;
    s << std::hex << (pixel & 0xffffff);
    return s.str();
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Two white windows of other applications tiled side by side (the left one started first), and
// the real program started with focus mode stored on.
class WlFocusMode : public ::testing::Test {
protected:
    void SetUp() override {
        if (!wl::haveSway())
            GTEST_SKIP() << "needs the headless sway of scripts/wayland-session.sh";
        ASSERT_TRUE(mouse.valid());
        left = wl::startWhiteClient(dir / "left-presses");
        ASSERT_TRUE(wl::waitUntil([this] { return one(*left) != 0; }, 20000));
        right = wl::startWhiteClient(dir / "right-presses");
        ASSERT_TRUE(wl::waitUntil([this] { return one(*right) != 0; }, 20000));
        // Both drawn, each in its half.
        ASSERT_TRUE(wl::waitUntil(
            [] {
                const QImage shot = wl::screenshot();
                return !shot.isNull() && isWhite(shot.pixel(320, 400)) &&
                       isWhite(shot.pixel(960, 400));
            },
            20000))
            << wl::swayWindows();
        mouse.moveTo(5, 795);
    }

    static long one(wl::Child& child) {
        const auto ids = wl::swayWindowsOf(child.process().processId());
        return ids.empty() ? 0 : ids.front();
    }

    void startProgram() {
        program = wl::startProgram(
            dir, {{k::FocusModeEnabled, true}},
            {{k::SelectedDimColor, "Black Color"}, {k::SelectedOpacity, "60% Opacity"}},
            std::getenv("WAYLAND_DISPLAY"));
        ASSERT_TRUE(program->running());
    }

    // Waits until the left and right windows show as asked (true: bright).
    bool shows(bool leftBright, bool rightBright, std::string& seen) {
        return wl::waitUntil(
            [&] {
                const QImage shot = wl::screenshot();
                if (shot.isNull())
                    return false;
                const QRgb l = shot.pixel(320, 400);
                const QRgb r = shot.pixel(960, 400);
                seen = "left " + hex(l) + ", right " + hex(r);
                return (leftBright ? isWhite(l) : isDimmed(l)) &&
                       (rightBright ? isWhite(r) : isDimmed(r));
            },
            15000);
    }

    testing_support::TempDir dir;
    wl::VirtualPointer mouse;
    std::unique_ptr<wl::Child> left;
    std::unique_ptr<wl::Child> right;
    std::unique_ptr<wl::Child> program;
};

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
        [&] { return readAll(dir / "right-presses").find("press") != std::string::npos; }, 10000))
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
