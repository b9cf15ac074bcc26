#include "fx_Support.h"

#include "platform/qt/QtOverlayWindow.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11Overlay.h"
#include "platform/x11/X11WindowServer.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using platform::ActivationPolicy;
using platform::Point;

// After a window list, the other queries of the same turn of the event loop answer from what
// the list read. Each answer must be the one a fresh reading gives.
class FxTurnFacts : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fx::haveDisplay())
            GTEST_SKIP() << "no X server";
        x = platform::x11::XcbConnection::open();
        ASSERT_TRUE(x && server.isAvailable() && desktop.isAvailable());
    }

    struct Answers {
        std::vector<long> atPoints;
        std::vector<ActivationPolicy> policies;
        std::vector<unsigned> topLevels;
        bool compositor = false;
        bool operator==(const Answers&) const = default;
    };

    // With fresh set, every query reads the server anew; else all follow one window list.
    Answers ask(const std::vector<Point>& points, const std::vector<pid_t>& pids,
                const std::vector<unsigned>& windows, bool fresh) {
        Answers a;
        auto turn = [&] {
            if (fresh)
                QCoreApplication::processEvents();
        };
        QCoreApplication::processEvents();
        if (!fresh)
            server.windowList(platform::WindowListOptionOnScreenOnly);
        for (Point p : points) {
            turn();
            a.atPoints.push_back(server.windowNumberAtPoint(p, 0));
        }
        for (pid_t pid : pids) {
            turn();
            a.policies.push_back(desktop.activationPolicyOf(pid));
        }
        for (unsigned w : windows) {
            turn();
            a.topLevels.push_back(platform::x11::topLevelOf(*x, w));
        }
        turn();
        a.compositor = platform::x11::hasCompositingManager(*x);
        return a;
    }

    std::unique_ptr<platform::x11::XcbConnection> x;
    platform::x11::X11WindowServer server;
    platform::x11::X11Desktop desktop;
};

TEST_F(FxTurnFacts, QueriesAfterAWindowListAnswerAsFreshOnes) {
    fx::ChildWindow normal({"fx-turn-normal", 100, 100, 300, 200});
    fx::ChildWindow tool({"fx-turn-tool", 300, 200, 200, 150, "#00ff00", "tool"});
    fx::ChildWindow hidden({"fx-turn-hidden", 700, 400, 200, 100});
    fx::ChildWindow corner({"fx-turn-corner", 1100, 650, 180, 150});
    ASSERT_TRUE(normal.started() && tool.started() && hidden.started() && corner.started());
    const auto shown = [&](unsigned w) {
        return fx::isMapped(*x, fx::topLevel(*x, w));
    };
    ASSERT_TRUE(fx::waitUntil([&] {
        return fx::topLevel(*x, normal.window()) != normal.window() &&
               fx::topLevel(*x, corner.window()) != corner.window() && shown(tool.window()) &&
               shown(hidden.window());
    }));
    // A minimised window stays a managed client with nothing on screen.
    fx::run("xdotool", {"windowminimize", "--sync", QString::number(hidden.window())});
    ASSERT_TRUE(fx::waitUntil([&] { return !shown(hidden.window()); }));

    // The program's own click-through dim window over everything, as in focus mode.
    platform::qtbackend::QtWindowFactory factory;
    auto dim = factory.createWindow({{0, 0}, {1280, 800}}, 0, 2, true);
    dim->setBackgroundColor({0, 0, 0, 0.5});
    dim->setIgnoresMouseEvents(true);
    dim->orderFrontRegardless();
    fx::settle(150);

    // Global points (origin bottom left): the four corners, over the normal window, over both
    // helper windows, over the bare desktop, off the screen.
    const std::vector<Point> points{{1, 1},     {1279, 1},  {1, 799},   {1279, 799}, {150, 650},
                                    {350, 550}, {640, 300}, {-40, -40}, {1200, 100}};
    const std::vector<pid_t> pids{pid_t(normal.pid()), pid_t(tool.pid()), pid_t(hidden.pid()),
                                  pid_t(corner.pid()), getpid(),          getppid()};
    const std::vector<unsigned> windows{normal.window(), tool.window(), corner.window(),
                                        hidden.window(), unsigned(dim->windowNumber())};

    auto serverTrips = server.roundTrips();
    const Answers fresh = ask(points, pids, windows, true);
    const auto freshTrips = server.roundTrips() - serverTrips;
    EXPECT_EQ(fresh.policies[0], ActivationPolicy::Regular);
    EXPECT_EQ(fresh.policies[1], ActivationPolicy::Accessory);
    EXPECT_EQ(fresh.policies[2], ActivationPolicy::Regular) << "a minimised window counts";
    EXPECT_EQ(fresh.atPoints[4], long(normal.window()));

    serverTrips = server.roundTrips();
    const auto desktopTrips = desktop.roundTrips();
    const Answers turn = ask(points, pids, windows, false);
    EXPECT_EQ(turn.atPoints, fresh.atPoints);
    EXPECT_EQ(turn.policies, fresh.policies);
    EXPECT_EQ(turn.topLevels, fresh.topLevels);
    EXPECT_EQ(turn.compositor, fresh.compositor);
    // The list's few round trips, then mostly one per point (the server's own answer) where a
    // fresh query takes three.
    EXPECT_LT(server.roundTrips() - serverTrips, freshTrips * 2 / 3);
    EXPECT_EQ(desktop.roundTrips(), desktopTrips);

    // The next turn reads afresh: a window shown meanwhile is found.
    fx::ChildWindow later({"fx-turn-later", 900, 100, 200, 100});
    ASSERT_TRUE(later.started());
    EXPECT_TRUE(fx::waitUntil([&] {
        server.windowList(platform::WindowListOptionOnScreenOnly);
        return desktop.activationPolicyOf(pid_t(later.pid())) == ActivationPolicy::Regular;
    }));
}

} // namespace
