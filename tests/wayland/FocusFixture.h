#pragma once

#include "wayland/VirtualPointer.h"
#include "wayland/WaylandSupport.h"

#include "settings/PreferenceKeys.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

// Focus mode on the headless sway: two white windows of other applications and the real
// program.
namespace focus_tests {

namespace k = keys;

// Black at "60% Opacity" over white, as the compositor blends it: 255 x 0.4.
inline constexpr int dimmedWhite = 102;

inline bool isWhite(QRgb pixel) {
    return qRed(pixel) >= 253 && qGreen(pixel) >= 253 && qBlue(pixel) >= 253;
}

inline bool isDimmed(QRgb pixel) {
    return std::abs(qRed(pixel) - dimmedWhite) <= 2 && std::abs(qGreen(pixel) - dimmedWhite) <= 2 &&
           std::abs(qBlue(pixel) - dimmedWhite) <= 2;
}

inline std::string hex(QRgb pixel) {
    std::ostringstream s;
    s << std::hex << (pixel & 0xffffff);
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

} // namespace focus_tests
