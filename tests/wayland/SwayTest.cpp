#include "wayland/VirtualPointer.h"
#include "wayland/WaylandSupport.h"

#include "settings/PreferenceKeys.h"

#include <QColor>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

// Blue (37, 121, 204) at "90% Intensity" (alpha 0.45) over white, as a compositor blends it.
constexpr int tintedRed = 157, tintedGreen = 195, tintedBlue = 232;

bool near(QRgb pixel, int r, int g, int b) {
    return std::abs(qRed(pixel) - r) <= 2 && std::abs(qGreen(pixel) - g) <= 2 &&
           std::abs(qBlue(pixel) - b) <= 2;
}

QRgb pixelAt(int x, int y) {
    const QImage shot = wl::screenshot();
    return shot.isNull() ? 0 : shot.pixel(x, y);
}

class WlSway : public ::testing::Test {
protected:
    void SetUp() override {
        if (!wl::haveSway())
            GTEST_SKIP() << "needs the headless sway of scripts/wayland-session.sh";
    }
};

// The program started with every tool stored on: the tint lies over the other application's
// window with its exact colour, clicks reach that window through it, the tool sway cannot give
// starts off, and no window of the program ever maps.
TEST_F(WlSway, TheProgramsTintCoversTheOtherWindowsAndClicksGoThrough) {
    testing_support::TempDir dir;
    const std::string presses = dir / "presses";
    // Made first, so the seat has a pointer when the client starts.
    wl::VirtualPointer mouse;
    ASSERT_TRUE(mouse.valid());
    auto client = wl::startWhiteClient(presses);
    ASSERT_TRUE(client->running());
    ASSERT_TRUE(wl::waitUntil([] { return pixelAt(640, 400) == qRgb(255, 255, 255); }, 20000))
        << "the white client did not show";

    namespace k = keys;
    auto program = wl::startProgram(
        dir,
        {{k::TintScreenEnabled, true},
         {k::HighlightMouseClicksEnabled, true},
         {k::HideDesktopIconsEnabled, true},
         {k::ClipboardEnabled, true}},
        {{k::SelectedTintScreenColor, "Blue Color"}, {k::SelectedIntensity, "90% Intensity"}},
        std::getenv("WAYLAND_DISPLAY"));
    ASSERT_TRUE(program->running());
    EXPECT_TRUE(wl::waitUntil(
        [] { return near(pixelAt(640, 400), tintedRed, tintedGreen, tintedBlue); }, 20000))
        << "the tint did not show; the pixel is " << std::hex << pixelAt(640, 400);
    // Over the bar as well: the whole output.
    const QImage shot = wl::screenshot();
    ASSERT_FALSE(shot.isNull());
    EXPECT_NE(shot.pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_TRUE(near(shot.pixel(1279, 799), tintedRed, tintedGreen, tintedBlue));

    mouse.moveTo(630, 390);
    wl::settle(200);
    mouse.moveTo(640, 400);
    wl::settle(200);
    mouse.click();
    EXPECT_TRUE(wl::waitUntil(
        [&] { return wl::fileText(presses).find("press") != std::string::npos; }, 10000))
        << "the click did not reach the window under the tint\n"
        << wl::swayWindows();
    // The headless output draws the cursor into its picture: it is moved off the pixels read.
    mouse.moveTo(100, 700);

    wl::settle(500);
    EXPECT_TRUE(wl::swayWindowsOf(program->process().processId()).empty())
        << "a window of the program mapped as an application window";
    ASSERT_TRUE(program->running());
    const std::string log = program->stop();
    EXPECT_TRUE(wl::waitUntil([] { return pixelAt(640, 400) == qRgb(255, 255, 255); }, 10000))
        << "the tint stayed on screen after the program ended: " << std::hex << pixelAt(640, 400)
        << std::dec << "\n"
        << log << wl::swayWindows();
    EXPECT_TRUE(wl::storedBool(dir, k::TintScreenEnabled)) << log;
    // The ring cannot work on sway: stored off. Hiding the icons can, and starts off at every
    // launch without its stored value being read or rewritten, as on X11.
    EXPECT_FALSE(wl::storedBool(dir, k::HighlightMouseClicksEnabled));
    EXPECT_TRUE(wl::storedBool(dir, k::HideDesktopIconsEnabled));
}

} // namespace
