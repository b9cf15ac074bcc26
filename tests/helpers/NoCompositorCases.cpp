// The X11 effect backends on an X server without a compositing manager: one case a run, named
// by --gtest_filter, on the display the parent started for it.
#include "x11/support/X11Support.h"

#include "app/AppDelegate.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/qt/QtOverlayWindow.h"
#include "platform/qt/QtTimers.h"
#include "platform/x11/X11CompositorWatcher.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11GammaTint.h"
#include "platform/x11/X11Overlay.h"
#include "platform/x11/X11WindowServer.h"
#include "settings/DVFocusMode.h"
#include "settings/DVTintScreen.h"
#include "settings/PreferenceKeys.h"
#include "support/ParentDeath.h"
#include "support/TestPlatform.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <xcb/shape.h>

#include <array>
#include <cmath>

namespace {

using platform::x11::X11GammaTint;
using platform::x11::XcbConnection;

const bool endsWithParent = (testing_support::endWithParent(), true);

class FxNoCompositorChild : public ::testing::Test {
protected:
    void SetUp() override {
        x = XcbConnection::open();
        ASSERT_TRUE(x);
    }
    std::unique_ptr<platform::Window> overlay(long level, platform::Color color, bool ignores,
                                              bool tint = false) {
        auto w = tint ? factory.createTintWindow({{0, 0}, {640, 480}}, 0, 2, false)
                      : factory.createWindow({{0, 0}, {640, 480}}, 0, 2, false);
        w->setLevel(level);
        w->setBackgroundColor(color);
        w->setIgnoresMouseEvents(ignores);
        return w;
    }
    unsigned id(const std::unique_ptr<platform::Window>& w) { return unsigned(w->windowNumber()); }
    // Whether a root pixel lies inside a window's bounding shape.
    bool shapeContains(unsigned window, int rootX, int rootY) {
        auto reply = x->wait<xcb_shape_get_rectangles_reply>(
            x->send(xcb_shape_get_rectangles(x->get(), window, XCB_SHAPE_SK_BOUNDING)));
        auto origin = x->wait<xcb_translate_coordinates_reply>(
            x->send(xcb_translate_coordinates(x->get(), window, x->root(), 0, 0)));
        if (!reply || !origin)
            return false;
        const int px = rootX - origin->dst_x;
        const int py = rootY - origin->dst_y;
        const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply.get());
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i)
            if (px >= r[i].x && px < r[i].x + r[i].width && py >= r[i].y &&
                py < r[i].y + r[i].height)
                return true;
        return false;
    }

    std::unique_ptr<XcbConnection> x;
    platform::qtbackend::QtWindowFactory factory;
};

class Dot : public platform::View {
public:
    void drawRect(platform::Painter& painter, platform::Rect) override {
        platform::BezierPath path;
        path.moveToPoint({0, 0});
        path.lineToPoint({10, 0});
        path.lineToPoint({10, 10});
        path.lineToPoint({0, 10});
        path.closePath();
        painter.fillPath(path, {1, 0, 0, 1}, platform::WindingRule::NonZero);
    }
};

// A square frame: filled but for a square hole in the middle.
class Frame : public platform::View {
public:
    void drawRect(platform::Painter& painter, platform::Rect r) override {
        const double w = r.size.width;
        const double h = r.size.height;
        platform::BezierPath path;
        for (const auto& [x0, y0, x1, y1] :
             {std::array<double, 4>{0, 0, w, h}, std::array<double, 4>{5, 5, w - 5, h - 5}}) {
            path.moveToPoint({x0, y0});
            path.lineToPoint({x1, y0});
            path.lineToPoint({x1, y1});
            path.lineToPoint({x0, y1});
            path.closePath();
        }
        painter.fillPath(path, {0, 0, 1, 1}, platform::WindingRule::EvenOdd);
    }
};

TEST_F(FxNoCompositorChild, Windows) {
    ASSERT_FALSE(platform::x11::hasCompositingManager(*x));
    X11GammaTint& gamma = X11GammaTint::shared();

    // The dim window stays hidden.
    auto dim = overlay(platform::NormalWindowLevel, {0, 0, 0, 0.8}, true);
    dim->orderFrontRegardless();
    fx::settle(200);
    EXPECT_FALSE(fx::isMapped(*x, id(dim)));
    EXPECT_TRUE(dim->isVisible());
    EXPECT_EQ(dim->presentation(), platform::WindowPresentation::Nothing);

    // The tint becomes the blend on the output's gamma ramps, and goes with orderOut.
    const platform::Color orange{252 / 255.0, 107 / 255.0, 10 / 255.0, 0.2};
    auto tint = overlay(platform::ScreenSaverWindowLevel, orange, true, true);
    tint->orderFrontRegardless();
    fx::settle(200);
    EXPECT_FALSE(fx::isMapped(*x, id(tint)));
    EXPECT_EQ(tint->presentation(), platform::WindowPresentation::GammaRamps);
    // Only the tint falls back to the ramps: another window of the same look shows nothing.
    auto lookalike = overlay(platform::ScreenSaverWindowLevel, orange, true);
    lookalike->orderFrontRegardless();
    EXPECT_EQ(lookalike->presentation(), platform::WindowPresentation::Nothing);
    lookalike->orderOut();
    EXPECT_TRUE(gamma.isApplied());
    // (Xvfb does not read its ramps back faithfully: what was sent is checked.)
    ASSERT_TRUE(gamma.isApplied());
    const auto original = gamma.originalRamps();
    ASSERT_EQ(original.size(), 3u);
    ASSERT_FALSE(original[0].empty());
    const double target[3] = {orange.red, orange.green, orange.blue};
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_EQ(gamma.sentRamps()[ch], X11GammaTint::blendRamp(original[ch], target[ch], 0.2));
    tint->orderOut();
    EXPECT_FALSE(gamma.isApplied());
    EXPECT_EQ(gamma.sentRamps(), original);
    EXPECT_EQ(tint->presentation(), platform::WindowPresentation::Nothing);

    // The ring window is cut to its drawing.
    auto ring = overlay(platform::ScreenSaverWindowLevel, platform::Color::clear(), true);
    auto dot = std::make_shared<Dot>();
    ring->addSubview(dot);
    dot->setFrame({{20, 20}, {10, 10}});
    ring->orderFrontRegardless();
    // (Root rows 450..459: the view's frame is y up.)
    EXPECT_TRUE(fx::waitUntil([&] {
        return fx::isMapped(*x, id(ring)) &&
               fx::shapeExtents(*x, id(ring)) == std::array<int, 4>{20, 450, 30, 460};
    }));
    EXPECT_EQ(ring->presentation(), platform::WindowPresentation::Window);
    // Shown opaque, a drawing with a hole is cut around the hole too.
    auto frame = std::make_shared<Frame>();
    ring->addSubview(frame);
    frame->setFrame({{100, 100}, {20, 20}});
    // (Root rows 360..379, the hole's middle at row 370.)
    auto holeIsCut = [&] {
        return !shapeContains(id(ring), 110, 370);
    };
    EXPECT_TRUE(fx::waitUntil([&] { return shapeContains(id(ring), 101, 379) && holeIsCut(); }));

    // Once a compositing manager owns its selection, translucent windows show as windows.
    xcb_window_t owner = xcb_generate_id(x->get());
    xcb_create_window(x->get(), XCB_COPY_FROM_PARENT, owner, x->root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(x->get(), owner, x->atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
    xcb_flush(x->get());
    ASSERT_TRUE(platform::x11::hasCompositingManager(*x));
    dim->orderFrontRegardless();
    tint->orderFrontRegardless();
    EXPECT_TRUE(
        fx::waitUntil([&] { return fx::isMapped(*x, id(dim)) && fx::isMapped(*x, id(tint)); }));
    EXPECT_FALSE(gamma.isApplied());
    EXPECT_EQ(tint->presentation(), platform::WindowPresentation::Window);
    // The drawing's transparency now shows through: the ring's cut need not follow the hole.
    EXPECT_TRUE(fx::waitUntil([&] { return !holeIsCut(); }));

    // The compositing manager goes while both are up: neither may stay on screen drawn opaque.
    xcb_destroy_window(x->get(), owner);
    xcb_flush(x->get());
    EXPECT_TRUE(
        fx::waitUntil([&] { return !fx::isMapped(*x, id(dim)) && !fx::isMapped(*x, id(tint)); }));
    EXPECT_TRUE(fx::waitUntil(holeIsCut));
    EXPECT_TRUE(gamma.isApplied());
    EXPECT_EQ(tint->presentation(), platform::WindowPresentation::GammaRamps);
    EXPECT_EQ(dim->presentation(), platform::WindowPresentation::Nothing);
    tint->orderOut();
    EXPECT_FALSE(gamma.isApplied());
}

TEST_F(FxNoCompositorChild, Compositor) {
    auto& watcher = platform::x11::X11CompositorWatcher::shared();
    const platform::Color orange{252 / 255.0, 107 / 255.0, 10 / 255.0, 0.2};
    auto tint = overlay(platform::ScreenSaverWindowLevel, orange, true, true);
    auto dim = overlay(platform::NormalWindowLevel, {0, 0, 0, 0.8}, true);
    tint->orderFrontRegardless();
    dim->orderFrontRegardless();
    ASSERT_TRUE(watcher.isWatching());
    ASSERT_EQ(tint->presentation(), platform::WindowPresentation::GammaRamps);
    ASSERT_EQ(dim->presentation(), platform::WindowPresentation::Nothing);
    const auto trips = watcher.roundTrips();
    // What the screen shows with nothing of ours on it.
    const unsigned bare = fx::screenPixel(*x, 320, 240);

    // Nothing asks while the compositing manager comes and goes: the windows hear of it.
    using platform::WindowPresentation;
    for (int round = 0; round < 2; ++round) {
        QProcess compositor;
        compositor.start("xcompmgr", {"-n"});
        ASSERT_TRUE(compositor.waitForStarted());
        EXPECT_TRUE(fx::waitUntil([&] {
            return tint->presentation() == WindowPresentation::Window &&
                   dim->presentation() == WindowPresentation::Window &&
                   fx::isMapped(*x, id(tint)) && fx::isMapped(*x, id(dim));
        })) << "round "
            << round;
        EXPECT_FALSE(X11GammaTint::shared().isApplied());
        compositor.kill();
        compositor.waitForFinished();
        EXPECT_TRUE(fx::waitUntil([&] {
            return tint->presentation() == WindowPresentation::GammaRamps &&
                   dim->presentation() == WindowPresentation::Nothing &&
                   !fx::isMapped(*x, id(tint)) && !fx::isMapped(*x, id(dim));
        })) << "round "
            << round;
        EXPECT_TRUE(X11GammaTint::shared().isApplied());
        // No flat sheet of the tint's or the dim colour is left on the screen.
        EXPECT_TRUE(fx::waitUntil([&] { return fx::screenPixel(*x, 320, 240) == bare; }))
            << std::hex << fx::screenPixel(*x, 320, 240) << " instead of " << bare;
    }
    EXPECT_EQ(watcher.roundTrips(), trips);
    tint->orderOut();
    EXPECT_FALSE(X11GammaTint::shared().isApplied());
}

// The program on the real backends of a desktop without a compositing manager and without a
// background picture; the user's answers are scripted.
TEST_F(FxNoCompositorChild, Refusals) {
    testing_support::TestPlatform t;
    auto& p = *t.platform;
    p.windowServer = std::make_shared<platform::x11::X11WindowServer>();
    p.windows = std::make_shared<platform::qtbackend::QtWindowFactory>();
    p.timers = std::make_shared<platform::qtbackend::QtTimers>();
    auto workspace = std::make_shared<platform::linuxbackend::LinuxWorkspace>();
    workspace->setDesktopProvider(std::make_shared<platform::x11::X11Desktop>());
    p.workspace = workspace;
    auto& store = *p.defaults;

    {
        AppDelegate delegate;
        platform::MenuItem focus("Enable", "focusModeEnabled:");
        delegate.focusModeEnabled(focus);
        ASSERT_EQ(t.modal.alerts.size(), 1u);
        EXPECT_EQ(t.modal.alerts[0].messageText, "Focus Mode Cannot Dim This Desktop");
        EXPECT_EQ(t.modal.alerts[0].buttons, std::vector<std::string>{"OK"});
        EXPECT_FALSE(delegate.focusModeModel.isFocusModeEnabled);
        EXPECT_FALSE(store.boolForKey(keys::FocusModeEnabled));
        EXPECT_FALSE(delegate.focusTimer);
        ASSERT_TRUE(delegate.focusWindow);
        fx::settle(100);
        EXPECT_FALSE(fx::isMapped(*x, unsigned(delegate.focusWindow->windowNumber())));

        // The tint can: it falls back to the colour ramps and says nothing.
        platform::MenuItem tint("Enable", "tintScreenEnabled:");
        delegate.tintScreenEnabled(tint);
        EXPECT_EQ(t.modal.alerts.size(), 1u);
        ASSERT_TRUE(delegate.tintWindow);
        EXPECT_EQ(delegate.tintWindow->presentation(), platform::WindowPresentation::GammaRamps);
        tint.state = 1;
        delegate.tintScreenEnabled(tint);
        EXPECT_FALSE(X11GammaTint::shared().isApplied());

        // No background picture here: the cover would blank the desktop.
        platform::MenuItem icons("Enable", "hideDesktopIconsEnabled:");
        delegate.hideDesktopIconsEnabled(icons);
        ASSERT_EQ(t.modal.alerts.size(), 2u);
        EXPECT_EQ(t.modal.alerts[1].messageText, "Desktop Icons Cannot Be Hidden");
        EXPECT_FALSE(delegate.hideDesktopIconsModel.isHideDesktopIconsEnabled);
        EXPECT_FALSE(store.boolForKey(keys::HideDesktopIconsEnabled));
    }

    // Stored as on from a desktop that had a compositor: told once at launch, then off.
    store.setBool(true, keys::FocusModeEnabled);
    t.relaunch();
    AppDelegate later;
    later.buildFocusModeMenu(true);
    ASSERT_EQ(t.modal.alerts.size(), 3u);
    EXPECT_EQ(t.modal.alerts[2].messageText, "Focus Mode Cannot Dim This Desktop");
    EXPECT_FALSE(t.platform->defaults->boolForKey(keys::FocusModeEnabled));
    later.buildFocusModeMenu(false);
    EXPECT_EQ(t.modal.alerts.size(), 3u);
}

} // namespace
