#include "x11/support/X11Support.h"

#include "app/AppDelegate.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/qt/QtOverlayWindow.h"
#include "platform/qt/QtPointerMonitor.h"
#include "platform/qt/QtTimers.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11WindowServer.h"
#include "settings/DVFocusMode.h"
#include "settings/DVHighlightMouseClicks.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xtest.h>

#include <cmath>
#include <sstream>

// The screen effects end to end: the program's logic on the real X11 and Qt backends.

namespace {

using platform::x11::XcbConnection;

class FxEffects : public fx::XServerTest {
protected:
    void SetUp() override {
        if (!setUpServer())
            return;
        auto& p = *t.platform;
        p.windowServer = std::make_shared<platform::x11::X11WindowServer>();
        p.windows = std::make_shared<platform::qtbackend::QtWindowFactory>();
        p.pointer = std::make_shared<platform::qtbackend::QtPointerMonitor>();
        p.timers = std::make_shared<platform::qtbackend::QtTimers>();
        auto workspace = std::make_shared<platform::linuxbackend::LinuxWorkspace>();
        workspace->setDesktopProvider(std::make_shared<platform::x11::X11Desktop>());
        p.workspace = workspace;
        delegate = std::make_unique<AppDelegate>();
    }
    void TearDown() override { delegate.reset(); }

    // Centre of the drawn part of a shaped window, X coordinates.
    std::optional<std::pair<double, double>> shapeCentre(unsigned window) {
        const auto e = fx::shapeExtents(*x, window);
        if (!e)
            return std::nullopt;
        return std::pair{((*e)[0] + (*e)[2]) / 2.0, ((*e)[1] + (*e)[3]) / 2.0};
    }
    int frameIndex(const fx::ChildWindow& w) {
        return fx::stackIndex(*x, fx::topLevel(*x, w.window()));
    }

    testing_support::TestPlatform t;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(FxEffects, RingIsCentredOnThePointerAndFollowsIt) {
    fx::run("xdotool", {"mousemove", "400", "300"});
    platform::MenuItem enable("Enable", "highlightMouseClicksEnabled:");
    delegate->highlightMouseClicksEnabled(enable);
    ASSERT_TRUE(delegate->mouseWindow);
    const unsigned ring = unsigned(delegate->mouseWindow->windowNumber());

    auto* monitor = static_cast<platform::qtbackend::QtPointerMonitor*>(t.platform->pointer.get());
    EXPECT_TRUE(monitor->hearsRawMotion());
    // Relative moves go through the input devices (raw motion); absolute ones warp the
    // pointer, which only the slow look at the pointer sees.
    const struct {
        const char* label;
        QStringList command;
    } moves[] = {
        {"relative 120,80", {"mousemove_relative", "--", "120", "80"}},
        {"relative -300,150", {"mousemove_relative", "--", "-300", "150"}},
        {"warp 900,120", {"mousemove", "900", "120"}},
        {"relative 7,-3", {"mousemove_relative", "--", "7", "-3"}},
        {"warp 60,700", {"mousemove", "60", "700"}},
    };
    for (const auto& move : moves) {
        fx::run("xdotool", move.command);
        auto [px, py] = fx::xPointer();
        // The pointer's hot spot is the top-left corner of its pixel: the centre lies between
        // pixels, within a pixel of it.
        std::optional<std::pair<double, double>> centre;
        EXPECT_TRUE(fx::waitUntil([&] {
            centre = shapeCentre(ring);
            return centre && std::abs(centre->first - px) <= 1 &&
                   std::abs(centre->second - py) <= 1;
        })) << move.label
            << ": pointer " << px << "," << py << " ring " << (centre ? centre->first : -1) << ","
            << (centre ? centre->second : -1);
        EXPECT_EQ(fx::rootChildren(*x).back(), ring) << move.label;
    }
    EXPECT_TRUE(fx::isMapped(*x, ring));

    platform::MenuItem disable("Enable", "highlightMouseClicksEnabled:");
    disable.state = 1;
    delegate->highlightMouseClicksEnabled(disable);
    EXPECT_TRUE(fx::waitUntil([&] { return !fx::isMapped(*x, ring); }));
}

// A drag over another program's window: that program holds the pointer from the press to the
// release (its implicit grab), and the ring still hears every movement of the device.
TEST_F(FxEffects, RingFollowsADragOverAnotherProgramsWindow) {
    fx::ChildWindow other({"fx-drag", 200, 150, 700, 450});
    ASSERT_TRUE(other.started());
    fx::run("xdotool", {"mousemove", "550", "375"});
    platform::MenuItem enable("Enable", "highlightMouseClicksEnabled:");
    delegate->highlightMouseClicksEnabled(enable);
    ASSERT_TRUE(delegate->mouseWindow);
    const unsigned ring = unsigned(delegate->mouseWindow->windowNumber());
    auto* monitor = static_cast<platform::qtbackend::QtPointerMonitor*>(t.platform->pointer.get());
    ASSERT_TRUE(monitor->hearsRawMotion());

    // Pressed and held through the input devices, as a person's button is.
    fx::run("xdotool", {"mousedown", "1"});
    struct Release {
        ~Release() { fx::run("xdotool", {"mouseup", "1"}); }
    } release;
    ASSERT_TRUE(fx::waitUntil([&] { return !other.presses().empty(); }))
        << "the other window never got the press";

    const int steps[][2] = {{40, 25}, {-90, 10}, {15, -60}, {120, 70}};
    for (const auto& step : steps) {
        const auto heard = monitor->rawMotionEvents();
        fx::run("xdotool",
                {"mousemove_relative", "--", QString::number(step[0]), QString::number(step[1])});
        EXPECT_TRUE(fx::waitUntil([&] { return monitor->rawMotionEvents() > heard; }))
            << "no movement heard while the button is held (" << step[0] << "," << step[1] << ")";
        auto [px, py] = fx::xPointer();
        std::optional<std::pair<double, double>> centre;
        EXPECT_TRUE(fx::waitUntil([&] {
            centre = shapeCentre(ring);
            return centre && std::abs(centre->first - px) <= 1 &&
                   std::abs(centre->second - py) <= 1;
        })) << "pointer "
            << px << "," << py << " ring " << (centre ? centre->first : -1) << ","
            << (centre ? centre->second : -1);
    }
}

// The ring moved by the backend on its own connection, many times in a row: it ends centred on
// the pointer, on top, of the chosen size; another program's override-redirect window mapped
// above it while the pointer rests goes below it again; turned off and on elsewhere, it shows
// where the pointer is then.
TEST_F(FxEffects, RingMovedByTheBackendStaysCentredOnTopAndSized) {
    fx::run("xdotool", {"mousemove", "400", "300"});
    platform::MenuItem enable("Enable", "highlightMouseClicksEnabled:");
    delegate->highlightMouseClicksEnabled(enable);
    ASSERT_TRUE(delegate->mouseWindow);
    const unsigned ring = unsigned(delegate->mouseWindow->windowNumber());
    auto* monitor = static_cast<platform::qtbackend::QtPointerMonitor*>(t.platform->pointer.get());
    ASSERT_TRUE(monitor->hearsRawMotion());

    // The drawn part's width at the first size (its stroke lies inside the view's square); later
    // checks expect it wider by the growth of the square.
    int drawnWidth = -1;
    auto centredAndWider = [&](int wider, const char* label) {
        auto [px, py] = fx::xPointer();
        std::optional<std::array<int, 4>> e;
        const bool ok = fx::waitUntil([&] {
            e = fx::shapeExtents(*x, ring);
            if (!e)
                return false;
            const double cx = ((*e)[0] + (*e)[2]) / 2.0, cy = ((*e)[1] + (*e)[3]) / 2.0;
            return std::abs(cx - px) <= 1 && std::abs(cy - py) <= 1 &&
                   (drawnWidth < 0 || std::abs((*e)[2] - (*e)[0] - (drawnWidth + wider)) <= 2);
        });
        if (ok && drawnWidth < 0)
            drawnWidth = (*e)[2] - (*e)[0];
        EXPECT_TRUE(ok) << label << ": pointer " << px << "," << py << " ring "
                        << (e ? (*e)[0] : -1) << "," << (e ? (*e)[1] : -1) << " to "
                        << (e ? (*e)[2] : -1) << "," << (e ? (*e)[3] : -1);
    };
    // Relative motion of the device, as fast as it can be sent.
    auto nudge = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const int d = (i % 7) * 3 - 8;
            xcb_test_fake_input(x->get(), XCB_MOTION_NOTIFY, 1, XCB_CURRENT_TIME, XCB_NONE, d,
                                -d / 2 + (i % 3), 0);
            xcb_flush(x->get());
        }
        sync();
    };

    nudge(300);
    centredAndWider(0, "after 300 moves");
    EXPECT_EQ(fx::rootChildren(*x).back(), ring);

    // Another program's topmost window, mapped over the resting pointer.
    const xcb_window_t other = xcb_generate_id(x->get());
    const uint32_t values[] = {1};
    auto [px, py] = fx::xPointer();
    xcb_create_window(x->get(), XCB_COPY_FROM_PARENT, other, x->root(), int16_t(px - 100),
                      int16_t(py - 100), 200, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(x->get(), other);
    sync();
    EXPECT_TRUE(fx::waitUntil([&] { return fx::rootChildren(*x).back() == ring; }))
        << "the ring stayed below a window mapped later";

    platform::MenuItem size("10", "sizeClicked:");
    delegate->sizeClicked(size);
    centredAndWider(50, "resized in place");
    nudge(50);
    centredAndWider(50, "resized, then moved");
    EXPECT_EQ(fx::rootChildren(*x).back(), ring);

    platform::MenuItem disable("Enable", "highlightMouseClicksEnabled:");
    disable.state = 1;
    delegate->highlightMouseClicksEnabled(disable);
    EXPECT_TRUE(fx::waitUntil([&] { return !fx::isMapped(*x, ring); }));
    EXPECT_FALSE(monitor->hearsRawMotion());
    fx::run("xdotool", {"mousemove", "150", "600"});
    delegate->highlightMouseClicksEnabled(enable);
    EXPECT_TRUE(fx::waitUntil([&] { return fx::isMapped(*x, ring); }));
    centredAndWider(50, "shown again elsewhere");
    nudge(20);
    centredAndWider(50, "shown again, then moved");
    xcb_destroy_window(x->get(), other);
    sync();
}

TEST_F(FxEffects, DimWindowFollowsANewlyActivatedWindow) {
    fx::ChildWindow a({"fx-focus-A", 100, 100, 400, 300});
    ASSERT_TRUE(a.started());
    fx::run("xdotool", {"windowactivate", "--sync", QString::number(a.window())});

    platform::MenuItem enable("Enable", "focusModeEnabled:");
    delegate->focusModeEnabled(enable);
    ASSERT_TRUE(delegate->focusWindow);
    const unsigned dim = unsigned(delegate->focusWindow->windowNumber());
    EXPECT_TRUE(fx::waitUntil(
        [&] { return fx::isMapped(*x, dim) && fx::stackIndex(*x, dim) == frameIndex(a) - 1; }));

    // A window opened now becomes the active one; the dim window moves below it.
    fx::ChildWindow b({"fx-focus-B", 300, 200, 400, 300});
    ASSERT_TRUE(b.started());
    fx::run("xdotool", {"windowactivate", "--sync", QString::number(b.window())});
    EXPECT_TRUE(fx::waitUntil([&] { return fx::stackIndex(*x, dim) == frameIndex(b) - 1; }))
        << "dim at " << fx::stackIndex(*x, dim) << ", B's frame at " << frameIndex(b);
    // And back.
    fx::run("xdotool", {"windowactivate", "--sync", QString::number(a.window())});
    EXPECT_TRUE(fx::waitUntil([&] { return fx::stackIndex(*x, dim) == frameIndex(a) - 1; }));

    platform::MenuItem disable("Enable", "focusModeEnabled:");
    disable.state = 1;
    delegate->focusModeEnabled(disable);
    EXPECT_TRUE(fx::waitUntil([&] { return !fx::isMapped(*x, dim); }));
}

} // namespace
