#include "x11/support/X11Support.h"

#include "platform/qt/QtOverlayWindow.h"
#include "platform/x11/X11Overlay.h"
#include "platform/x11/X11WindowServer.h"

#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

using platform::x11::XcbConnection;

class FxOverlay : public fx::XServerTest {
protected:
    void SetUp() override {
        if (!setUpServer())
            return;
        ASSERT_TRUE(factory.isAvailable());
    }
    std::unique_ptr<platform::Window> overlay(long level, platform::Color color, bool ignores) {
        auto w = factory.createWindow({{0, 0}, {1280, 800}}, 0, 2, false);
        w->setLevel(level);
        w->setBackgroundColor(color);
        w->setIgnoresMouseEvents(ignores);
        return w;
    }
    unsigned id(const std::unique_ptr<platform::Window>& w) { return unsigned(w->windowNumber()); }
    // The stacking position of a helper window's frame.
    int frameIndex(const fx::ChildWindow& w) {
        return fx::stackIndex(*x, fx::topLevel(*x, w.window()));
    }
    bool managed(const fx::ChildWindow& w) {
        return frameIndex(w) >= 0 && fx::isMapped(*x, w.window());
    }
    void activate(unsigned window) {
        fx::run("xdotool", {"windowactivate", "--sync", QString::number(window)});
    }
    // Centre of a helper window's client area, X coordinates.
    std::pair<int, int> centre(const fx::ChildWindow& w, int width, int height) {
        auto t = x->wait<xcb_translate_coordinates_reply>(
            x->send(xcb_translate_coordinates(x->get(), w.window(), x->root(), 0, 0)));
        return {t->dst_x + width / 2, t->dst_y + height / 2};
    }

    platform::qtbackend::QtWindowFactory factory;
    platform::x11::X11WindowServer server;
};

TEST_F(FxOverlay, OrderBelowPutsTheWindowDirectlyBelowTheGivenFrame) {
    fx::ChildWindow a({"fx-below-A", 100, 100, 300, 200});
    fx::ChildWindow b({"fx-below-B", 300, 200, 300, 200});
    ASSERT_TRUE(fx::waitUntil([&] { return managed(a) && managed(b); }));
    auto dim = overlay(platform::NormalWindowLevel, {0, 0, 0, 0.5}, true);

    for (const fx::ChildWindow* front : {&a, &b, &a}) {
        activate(front->window());
        dim->orderBelow(long(front->window()));
        ASSERT_TRUE(fx::waitUntil([&] {
            return fx::stackIndex(*x, id(dim)) == frameIndex(*front) - 1;
        })) << "dim at "
            << fx::stackIndex(*x, id(dim)) << ", front frame at " << frameIndex(*front);
        EXPECT_TRUE(fx::isMapped(*x, id(dim)));
    }
    dim->orderOut();
    EXPECT_TRUE(fx::waitUntil([&] { return !fx::isMapped(*x, id(dim)); }));
    EXPECT_FALSE(dim->isVisible());
}

TEST_F(FxOverlay, TintStaysOnTopAndLetsClicksThrough) {
    fx::ChildWindow target({"fx-click", 200, 200, 300, 200});
    ASSERT_TRUE(fx::waitUntil([&] { return managed(target); }));
    auto tint = overlay(platform::ScreenSaverWindowLevel, {0.988, 0.42, 0.04, 0.2}, true);
    tint->orderFrontRegardless();
    ASSERT_TRUE(fx::waitUntil([&] {
        auto children = fx::rootChildren(*x);
        return !children.empty() && children.back() == id(tint) && fx::isMapped(*x, id(tint));
    }));
    // A window opened later does not end up above it.
    fx::ChildWindow later({"fx-later", 250, 250, 200, 100});
    ASSERT_TRUE(fx::waitUntil([&] { return managed(later); }));
    activate(later.window());
    EXPECT_TRUE(fx::waitUntil(
        [&] { return fx::rootChildren(*x).back() == id(tint) && frameIndex(later) >= 0; }));

    auto [cx, cy] = centre(target, 300, 200);
    activate(target.window());
    tint->orderFrontRegardless();
    fx::run("xdotool", {"mousemove", QString::number(cx), QString::number(cy), "click", "1"});
    EXPECT_TRUE(fx::waitUntil([&] { return !target.presses().empty(); }));

    // The same window taking the mouse catches the click: the check above can fail.
    auto blocking = overlay(platform::ScreenSaverWindowLevel, {0, 0, 1, 0.2}, false);
    blocking->orderFrontRegardless();
    ASSERT_TRUE(fx::waitUntil([&] { return fx::rootChildren(*x).back() == id(blocking); }));
    const size_t before = target.presses().size();
    fx::run("xdotool", {"mousemove", QString::number(cx + 5), QString::number(cy), "click", "1"});
    fx::settle(400);
    EXPECT_EQ(target.presses().size(), before);
}

TEST_F(FxOverlay, TranslucentTintBlendsWithTheWindowBelow) {
    ASSERT_TRUE(platform::x11::hasCompositingManager(*x)) << "the session runs xcompmgr";
    fx::ChildWindow white({"fx-white", 300, 300, 300, 200, "#ffffff"});
    ASSERT_TRUE(fx::waitUntil([&] { return managed(white); }));
    auto [cx, cy] = centre(white, 300, 200);
    ASSERT_TRUE(fx::waitUntil([&] { return fx::screenPixel(*x, cx, cy) == 0xFFFFFF; }));

    auto tint = overlay(platform::ScreenSaverWindowLevel,
                        {252 / 255.0, 107 / 255.0, 10 / 255.0, 0.2}, true);
    tint->orderFrontRegardless();
    // 255 * 0.8 + c * 0.2 per channel.
    const int expected[3] = {254, 225, 206};
    unsigned seen = 0;
    EXPECT_TRUE(fx::waitUntil([&] {
        seen = fx::screenPixel(*x, cx, cy);
        const int got[3] = {int(seen >> 16 & 0xFF), int(seen >> 8 & 0xFF), int(seen & 0xFF)};
        for (int i = 0; i < 3; ++i)
            if (std::abs(got[i] - expected[i]) > 2)
                return false;
        return true;
    })) << std::hex
        << seen;
    tint->orderOut();
    EXPECT_TRUE(fx::waitUntil([&] { return fx::screenPixel(*x, cx, cy) == 0xFFFFFF; }));
}

TEST_F(FxOverlay, CoverSitsAboveTheDesktopAndBelowOrdinaryWindows) {
    fx::ChildWindow desktop({"fx-cover-desktop", 0, 0, 1280, 800, "#204060", "desktop"});
    fx::ChildWindow normal({"fx-cover-normal", 100, 100, 300, 200});
    ASSERT_TRUE(fx::waitUntil([&] { return managed(desktop) && managed(normal); }));

    auto cover = factory.createWindow({{0, 0}, {1280, 800}}, 0, 2, true);
    cover->setLevel(server.desktopIconWindowLevel() + 1);
    cover->setCollectionBehavior(platform::CanJoinAllSpaces | platform::Stationary);
    platform::Image picture{2, 2, {0xFF112233u, 0xFF112233u, 0xFF112233u, 0xFF112233u}};
    cover->setContentsImage(picture);
    cover->orderFrontRegardless();
    ASSERT_TRUE(fx::waitUntil([&] { return fx::isMapped(*x, id(cover)); }));
    auto placed = [&] {
        const int c = fx::stackIndex(*x, id(cover));
        return c == frameIndex(desktop) + 1 && c < frameIndex(normal);
    };
    EXPECT_TRUE(fx::waitUntil(placed));
    // Windows opened later and raised windows stay above it.
    fx::ChildWindow later({"fx-cover-later", 500, 300, 300, 200});
    ASSERT_TRUE(fx::waitUntil([&] { return managed(later); }));
    activate(normal.window());
    EXPECT_TRUE(fx::waitUntil(
        [&] { return placed() && fx::stackIndex(*x, id(cover)) < frameIndex(later); }));
    // It shows the picture, scaled to fill.
    EXPECT_TRUE(fx::waitUntil([&] { return fx::screenPixel(*x, 1000, 700) == 0x112233; }));

    // A desktop window mapped while the cover is on (a file manager starting) stays below it,
    // and the screen keeps showing the cover's picture over it.
    fx::ChildWindow another({"fx-cover-desktop-2", 0, 0, 1280, 800, "#00ff00", "desktop"});
    ASSERT_TRUE(fx::waitUntil([&] { return managed(another); }));
    EXPECT_TRUE(fx::waitUntil([&] {
        const int c = fx::stackIndex(*x, id(cover));
        return c > frameIndex(another) && c > frameIndex(desktop) && c < frameIndex(normal);
    })) << "cover at "
        << fx::stackIndex(*x, id(cover)) << ", new desktop at " << frameIndex(another);
    EXPECT_TRUE(fx::waitUntil([&] { return fx::screenPixel(*x, 1000, 700) == 0x112233; }))
        << std::hex << fx::screenPixel(*x, 1000, 700);
}

// Fills the lower half of its bounds (y up), or the upper one, so a wrong flip shows in the
// shape.
class HalfView : public platform::View {
public:
    void drawRect(platform::Painter& painter, platform::Rect) override {
        platform::BezierPath path;
        const auto b = bounds();
        const double y0 = upperHalf ? b.size.height / 2 : 0;
        path.moveToPoint({0, y0});
        path.lineToPoint({b.size.width, y0});
        path.lineToPoint({b.size.width, y0 + b.size.height / 2});
        path.lineToPoint({0, y0 + b.size.height / 2});
        path.closePath();
        painter.fillPath(path, {0, 0, 1, 1}, platform::WindingRule::NonZero);
        ++draws;
    }
    int draws = 0;
    bool upperHalf = false;
};

std::vector<xcb_rectangle_t> shapeRectangles(XcbConnection& x, unsigned window,
                                             xcb_shape_kind_t kind) {
    auto reply = x.wait<xcb_shape_get_rectangles_reply>(
        x.send(xcb_shape_get_rectangles(x.get(), window, kind)));
    if (!reply)
        return {};
    auto* r = xcb_shape_get_rectangles_rectangles(reply.get());
    return {r, r + xcb_shape_get_rectangles_rectangles_length(reply.get())};
}

TEST_F(FxOverlay, ClearWindowWithViewsIsCutToTheDrawingAndTakesNoInput) {
    auto ring = overlay(platform::ScreenSaverWindowLevel, platform::Color::clear(), true);
    auto view = std::make_shared<HalfView>();
    ring->addSubview(view);
    ring->orderFrontRegardless();
    view->setFrame({{100, 100}, {40, 40}}); // y up: X rows 660..699, drawn rows 680..699

    auto extents = [&] {
        return fx::shapeExtents(*x, id(ring)).value_or(std::array<int, 4>{-1, -1, -1, -1});
    };
    EXPECT_TRUE(fx::waitUntil([&] {
        return extents() == std::array<int, 4>{100, 680, 140, 700};
    })) << extents()[0]
        << "," << extents()[1] << " " << extents()[2] << "," << extents()[3];
    EXPECT_TRUE(shapeRectangles(*x, id(ring), XCB_SHAPE_SK_INPUT).empty());

    // Moving the view moves the shape with it. With a compositing manager the cut is one
    // rectangle around the drawn pixels: the drawing's own transparency does the rest.
    view->setFrame({{500, 300}, {40, 40}});
    EXPECT_TRUE(fx::waitUntil([&] { return extents() == std::array<int, 4>{500, 480, 540, 500}; }));
    EXPECT_GE(view->draws, 2);
    EXPECT_EQ(shapeRectangles(*x, id(ring), XCB_SHAPE_SK_BOUNDING).size(), 1u);
}

// A shaped window that only moved is still where its views are after being hidden, shown again
// at its first place, and resized: every path that changes more than the place.
TEST_F(FxOverlay, ShapedWindowFollowsItsViewAcrossHidingShowingAndResizing) {
    auto ring = overlay(platform::ScreenSaverWindowLevel, platform::Color::clear(), true);
    auto view = std::make_shared<HalfView>();
    ring->addSubview(view);
    view->setFrame({{100, 100}, {40, 40}});
    ring->orderFrontRegardless();
    auto extents = [&] {
        return fx::shapeExtents(*x, id(ring)).value_or(std::array<int, 4>{-1, -1, -1, -1});
    };
    auto at = [&](std::array<int, 4> wanted) {
        return fx::waitUntil([&] { return fx::isMapped(*x, id(ring)) && extents() == wanted; });
    };
    const std::array<int, 4> first{100, 680, 140, 700};
    ASSERT_TRUE(at(first));

    const struct {
        const char* label;
        platform::Rect frame;
        bool hideFirst;
        bool upperHalf;
        std::array<int, 4> expected;
    } steps[] = {
        {"moved", {{300, 200}, {40, 40}}, false, false, {300, 580, 340, 600}},
        {"moved again", {{310, 210}, {40, 40}}, false, false, {310, 570, 350, 590}},
        {"back to the first place while hidden", {{100, 100}, {40, 40}}, true, false, first},
        {"moved once more", {{600, 400}, {40, 40}}, false, false, {600, 380, 640, 400}},
        {"back to the first place, drawn anew",
         {{100, 100}, {40, 40}},
         false,
         true,
         {100, 660, 140, 680}},
        {"moved and grown", {{600, 400}, {60, 60}}, false, true, {600, 340, 660, 370}},
        {"back to the first size and place", {{100, 100}, {40, 40}}, false, false, first},
    };
    for (const auto& step : steps) {
        if (step.hideFirst) {
            ring->orderOut();
            ASSERT_TRUE(fx::waitUntil([&] { return !fx::isMapped(*x, id(ring)); }));
        }
        view->upperHalf = step.upperHalf;
        view->setFrame(step.frame);
        ring->orderFrontRegardless();
        EXPECT_TRUE(at(step.expected)) << step.label << ": " << extents()[0] << "," << extents()[1]
                                       << " " << extents()[2] << "," << extents()[3];
    }
}

} // namespace
