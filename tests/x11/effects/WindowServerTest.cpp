#include "x11/support/X11Support.h"

#include "platform/qt/QtOverlayWindow.h"
#include "platform/x11/X11Overlay.h"
#include "platform/x11/X11WindowServer.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <fstream>
#include <unistd.h>

namespace {

using platform::WindowInfo;
using platform::x11::X11WindowServer;
using platform::x11::XcbConnection;

class FxWindowServer : public fx::XServerTest {
protected:
    void SetUp() override {
        if (!setUpServer())
            return;
        ASSERT_TRUE(server.isAvailable());
    }

    std::vector<WindowInfo> list(unsigned options = platform::WindowListOptionOnScreenOnly) {
        auto l = server.windowList(options);
        return l ? *l : std::vector<WindowInfo>{};
    }
    static const WindowInfo* find(const std::vector<WindowInfo>& l, unsigned number) {
        for (const auto& info : l)
            if (info.number == long(number))
                return &info;
        return nullptr;
    }
    static int position(const std::vector<WindowInfo>& l, unsigned number) {
        for (size_t i = 0; i < l.size(); ++i)
            if (l[i].number == long(number))
                return int(i);
        return -1;
    }
    bool listed(unsigned number) { return find(list(), number) != nullptr; }
    // The session's compositing manager owns its selection (it may take it a moment after the
    // session starts): only then is a translucent overlay shown as a window at all.
    bool compositorRuns() {
        return fx::waitUntil([&] { return platform::x11::hasCompositingManager(*x); });
    }
    void activate(unsigned window) {
        fx::run("xdotool", {"windowactivate", "--sync", QString::number(window)});
    }

    X11WindowServer server;
};

std::string comm(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

TEST_F(FxWindowServer, ListsWindowsFrontToBackWithTheirOwners) {
    fx::ChildWindow a({"fx-list-A", 100, 120, 300, 200, "#ffffff", "normal"});
    fx::ChildWindow b({"fx-list-B", 250, 200, 300, 200, "#00ff00", "normal"});
    ASSERT_TRUE(a.started() && b.started());
    ASSERT_TRUE(fx::waitUntil([&] { return listed(a.window()) && listed(b.window()); }));

    for (auto [front, back] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        activate(front->window());
        ASSERT_TRUE(fx::waitUntil([&] {
            return fx::stackIndex(*x, fx::topLevel(*x, front->window())) >
                   fx::stackIndex(*x, fx::topLevel(*x, back->window()));
        }));
        auto l = list();
        EXPECT_LT(position(l, front->window()), position(l, back->window()));
    }

    auto l = list();
    const WindowInfo* info = find(l, a.window());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, "fx-list-A");
    EXPECT_EQ(info->layer, 0);
    EXPECT_EQ(info->ownerPID, a.pid());
    EXPECT_EQ(info->ownerName, comm(a.pid()));
    // The frame holds the client area: 300x200 at (100, 120) from the top left of 1280x800.
    ASSERT_TRUE(info->bounds);
    auto t = x->wait<xcb_translate_coordinates_reply>(
        x->send(xcb_translate_coordinates(x->get(), a.window(), x->root(), 0, 0)));
    ASSERT_TRUE(t);
    const auto& r = *info->bounds;
    EXPECT_LE(r.minX(), t->dst_x);
    EXPECT_GE(r.maxX(), t->dst_x + 300);
    EXPECT_LE(r.minY(), 800 - (t->dst_y + 200));
    EXPECT_GE(r.maxY(), 800 - t->dst_y);
    EXPECT_LT(r.size.width, 300 + 40);

    // The tray host is a dock, above the ordinary windows.
    bool sawDock = false;
    for (const auto& e : l)
        if (e.ownerName == "trayer" && e.layer == X11WindowServer::DockLayer)
            sawDock = true;
    EXPECT_TRUE(sawDock);
}

TEST_F(FxWindowServer, OwnOverlaysAreListedAboveAndDesktopsLeftOutOnRequest) {
    fx::ChildWindow desktop({"fx-desktop", 0, 0, 1280, 800, "#203040", "desktop"});
    ASSERT_TRUE(desktop.started());
    ASSERT_TRUE(compositorRuns()) << "the session runs xcompmgr";
    platform::qtbackend::QtWindowFactory factory;
    auto overlay = factory.createWindow({{0, 0}, {1280, 800}}, 0, 2, false);
    overlay->setLevel(platform::ScreenSaverWindowLevel);
    overlay->setBackgroundColor({1, 0, 0, 0.1});
    overlay->setIgnoresMouseEvents(true);
    overlay->orderFrontRegardless();
    ASSERT_TRUE(fx::waitUntil(
        [&] { return listed(desktop.window()) && listed(unsigned(overlay->windowNumber())); }));

    auto l = list();
    const WindowInfo* own = find(l, unsigned(overlay->windowNumber()));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->layer, X11WindowServer::OverlayLayer);
    EXPECT_EQ(own->ownerPID, getpid());
    EXPECT_EQ(position(l, unsigned(overlay->windowNumber())), 0);
    const WindowInfo* d = find(l, desktop.window());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->layer, X11WindowServer::DesktopLayer);

    auto withoutDesktop =
        list(platform::WindowListOptionOnScreenOnly | platform::WindowListExcludeDesktopElements);
    EXPECT_FALSE(find(withoutDesktop, desktop.window()));
    EXPECT_TRUE(find(withoutDesktop, unsigned(overlay->windowNumber())));
}

TEST_F(FxWindowServer, WindowAtPointSkipsOwnOverlaysAndCountsBelowAWindow) {
    fx::ChildWindow low({"fx-point-low", 400, 300, 300, 200, "#0000ff", "normal"});
    ASSERT_TRUE(low.started());
    ASSERT_TRUE(fx::waitUntil([&] { return listed(low.window()); }));
    fx::ChildWindow high({"fx-point-high", 450, 350, 300, 200, "#ff0000", "normal"});
    ASSERT_TRUE(high.started());
    ASSERT_TRUE(fx::waitUntil([&] { return listed(high.window()); }));
    activate(high.window());

    ASSERT_TRUE(compositorRuns()) << "the session runs xcompmgr";
    platform::qtbackend::QtWindowFactory factory;
    auto tint = factory.createWindow({{0, 0}, {1280, 800}}, 0, 2, false);
    tint->setLevel(platform::ScreenSaverWindowLevel);
    tint->setBackgroundColor({1, 0.5, 0, 0.2});
    tint->setIgnoresMouseEvents(true);
    tint->orderFrontRegardless();
    ASSERT_TRUE(fx::waitUntil([&] { return listed(unsigned(tint->windowNumber())); }));

    // Client areas in X coordinates; the points are in global ones (origin bottom left).
    auto where = [&](unsigned w) {
        auto t = x->wait<xcb_translate_coordinates_reply>(
            x->send(xcb_translate_coordinates(x->get(), w, x->root(), 0, 0)));
        return std::pair{int(t->dst_x), int(t->dst_y)};
    };
    auto [hx, hy] = where(high.window());
    auto [lx, ly] = where(low.window());
    const platform::Point overBoth{double(hx + 10), double(800 - (hy + 10))};
    const platform::Point overLowOnly{double(lx + 5), double(800 - (ly + 5))};
    EXPECT_EQ(server.windowNumberAtPoint(overBoth, 0), long(high.window()));
    EXPECT_EQ(server.windowNumberAtPoint(overLowOnly, 0), long(low.window()));
    EXPECT_EQ(server.windowNumberAtPoint(overBoth, long(high.window())), long(low.window()));
    // Off every screen.
    EXPECT_EQ(server.windowNumberAtPoint({-50, -50}, 0), 0);
}

TEST_F(FxWindowServer, PicturesOfWindowsAndOfTheDesktop) {
    fx::ChildWindow green({"fx-image", 300, 300, 120, 80, "#00ff00", "normal"});
    ASSERT_TRUE(green.started());
    ASSERT_TRUE(fx::waitUntil([&] {
        auto image = server.imageOfWindow(green.window());
        return image && image->width == 120 && image->height == 80 &&
               image->pixels[40 * 120 + 60] == 0xFF00FF00u;
    }));
    EXPECT_FALSE(server.imageOfWindow(0x7FFFFFF0));

    // No wallpaper and no desktop window: no picture.
    EXPECT_FALSE(server.desktopBackgroundImage());

    {
        fx::ChildWindow desktop({"fx-desktop-picture", 0, 0, 1280, 800, "#336699", "desktop"});
        ASSERT_TRUE(desktop.started());
        ASSERT_TRUE(fx::waitUntil([&] {
            auto image = server.desktopBackgroundImage();
            return image && image->width == 1280 && image->height == 800 &&
                   image->pixels[400 * 1280 + 640] == 0xFF336699u;
        }));

        // A wallpaper pixmap on the root window comes first.
        xcb_pixmap_t pixmap = xcb_generate_id(x->get());
        xcb_create_pixmap(x->get(), x->screen()->root_depth, pixmap, x->root(), 1280, 800);
        xcb_gcontext_t gc = xcb_generate_id(x->get());
        const uint32_t colour = 0xC08040;
        xcb_create_gc(x->get(), gc, pixmap, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t all{0, 0, 1280, 800};
        xcb_poly_fill_rectangle(x->get(), pixmap, gc, 1, &all);
        const xcb_atom_t property = x->atom("_XROOTPMAP_ID");
        xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, x->root(), property, XCB_ATOM_PIXMAP,
                            32, 1, &pixmap);
        // A round trip: the server has done all of it before the other connection asks.
        free(xcb_get_input_focus_reply(x->get(), xcb_get_input_focus(x->get()), nullptr));
        auto image = server.desktopBackgroundImage();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixels[10], 0xFFC08040u);
        xcb_delete_property(x->get(), x->root(), property);
        xcb_free_pixmap(x->get(), pixmap);
        xcb_flush(x->get());
    }
}

TEST_F(FxWindowServer, ListCostsAFewRoundTripsWhateverTheNumberOfWindows) {
    std::vector<std::unique_ptr<fx::ChildWindow>> windows;
    for (int i = 0; i < 6; ++i)
        windows.push_back(std::make_unique<fx::ChildWindow>(
            fx::WindowSpec{"fx-count-" + std::to_string(i), 50 + 40 * i, 60, 200, 100}));
    ASSERT_TRUE(fx::waitUntil([&] {
        for (auto& w : windows)
            if (!listed(w->window()))
                return false;
        return true;
    }));
    const auto before = server.roundTrips();
    list();
    // Requests go out in batches: a query per window would take a round trip each.
    EXPECT_LE(server.roundTrips() - before, 4u);
}

} // namespace
