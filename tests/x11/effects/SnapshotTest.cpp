#include "x11/support/X11Support.h"

#include "platform/qt/QtOverlayWindow.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11Overlay.h"
#include "platform/x11/X11WindowServer.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using platform::ActivationPolicy;
using platform::Point;

constexpr unsigned onScreen = platform::WindowListOptionOnScreenOnly;

// A snapshot answers the queries of one step from one reading of the window list. Each answer
// must be the one a fresh query gives, and a snapshot is read again exactly when the desktop
// changed.
class FxSnapshot : public fx::XServerTest {
protected:
    void SetUp() override {
        if (!setUpServer())
            return;
        ASSERT_TRUE(server.isAvailable() && desktop.isAvailable());
    }

    struct Answers {
        std::vector<long> atPoints;
        std::vector<ActivationPolicy> policies;
        std::vector<unsigned> topLevels;
        bool operator==(const Answers&) const = default;
    };

    Answers askFresh(const std::vector<Point>& points, const std::vector<pid_t>& pids,
                     const std::vector<unsigned>& windows) {
        Answers a;
        for (Point p : points)
            a.atPoints.push_back(server.windowNumberAtPoint(p, 0));
        for (pid_t pid : pids) {
            // (The desktop keeps its reading for one turn of the event loop.)
            QCoreApplication::processEvents();
            a.policies.push_back(desktop.activationPolicyOf(pid));
        }
        for (unsigned w : windows)
            a.topLevels.push_back(platform::x11::topLevelOf(*x, w));
        return a;
    }
    // As a step asks: what the snapshot does not tell is asked afresh.
    Answers askSnapshot(const platform::WindowSnapshot& snapshot, const std::vector<Point>& points,
                        const std::vector<pid_t>& pids, const std::vector<unsigned>& windows) {
        Answers a;
        for (Point p : points)
            a.atPoints.push_back(snapshot.windowNumberAtPoint(p));
        for (pid_t pid : pids)
            a.policies.push_back(
                snapshot.activationPolicyOf(pid).value_or(desktop.activationPolicyOf(pid)));
        for (unsigned w : windows) {
            const long known = snapshot.containerOf(long(w));
            a.topLevels.push_back(known ? unsigned(known) : platform::x11::topLevelOf(*x, w));
        }
        return a;
    }
    // Two snapshots in a row are one and cost no round trip: nothing is changing.
    std::shared_ptr<const platform::WindowSnapshot> quiet() {
        std::shared_ptr<const platform::WindowSnapshot> found;
        fx::waitUntil([&] {
            auto first = server.snapshot(onScreen);
            const auto trips = server.roundTrips();
            auto second = server.snapshot(onScreen);
            if (first != second || server.roundTrips() != trips)
                return false;
            found = second;
            return true;
        });
        return found;
    }

    platform::x11::X11WindowServer server;
    platform::x11::X11Desktop desktop;
};

TEST_F(FxSnapshot, QueriesOnASnapshotAnswerAsFreshOnes) {
    fx::ChildWindow normal({"fx-snap-normal", 100, 100, 300, 200});
    fx::ChildWindow tool({"fx-snap-tool", 300, 200, 200, 150, "#00ff00", "tool"});
    fx::ChildWindow hidden({"fx-snap-hidden", 700, 400, 200, 100});
    fx::ChildWindow corner({"fx-snap-corner", 1100, 650, 180, 150});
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
    ASSERT_TRUE(fx::waitUntil([&] { return fx::isMapped(*x, unsigned(dim->windowNumber())); }));

    // Global points (origin bottom left): the four corners, over the normal window, over both
    // helper windows, over the bare desktop, off the screen.
    const std::vector<Point> points{{1, 1},     {1279, 1},  {1, 799},   {1279, 799}, {150, 650},
                                    {350, 550}, {640, 300}, {-40, -40}, {1200, 100}};
    const std::vector<pid_t> pids{pid_t(normal.pid()), pid_t(tool.pid()), pid_t(hidden.pid()),
                                  pid_t(corner.pid()), getpid(),          getppid()};
    const std::vector<unsigned> windows{normal.window(), tool.window(), corner.window(),
                                        hidden.window(), unsigned(dim->windowNumber())};

    auto serverTrips = server.roundTrips();
    const Answers fresh = askFresh(points, pids, windows);
    const auto freshTrips = server.roundTrips() - serverTrips;
    EXPECT_EQ(fresh.policies[0], ActivationPolicy::Regular);
    EXPECT_EQ(fresh.policies[1], ActivationPolicy::Accessory);
    EXPECT_EQ(fresh.policies[2], ActivationPolicy::Regular) << "a minimised window counts";
    EXPECT_EQ(fresh.atPoints[4], long(normal.window()));

    serverTrips = server.roundTrips();
    const auto desktopTrips = desktop.roundTrips();
    auto snapshot = server.snapshot(onScreen);
    ASSERT_TRUE(snapshot && snapshot->windowList());
    const Answers fromSnapshot = askSnapshot(*snapshot, points, pids, windows);
    EXPECT_EQ(fromSnapshot.atPoints, fresh.atPoints);
    EXPECT_EQ(fromSnapshot.policies, fresh.policies);
    EXPECT_EQ(fromSnapshot.topLevels, fresh.topLevels);
    // The list's few round trips, then mostly one per point (the server's own answer) where a
    // fresh query takes three.
    EXPECT_LT(server.roundTrips() - serverTrips, freshTrips * 2 / 3);
    EXPECT_EQ(desktop.roundTrips(), desktopTrips);
    // A point asked again in the same snapshot is not asked of the server again.
    serverTrips = server.roundTrips();
    EXPECT_EQ(snapshot->windowNumberAtPoint(points[4]), fresh.atPoints[4]);
    EXPECT_EQ(server.roundTrips(), serverTrips);
}

TEST_F(FxSnapshot, IsReadAgainOnlyAfterTheDesktopChanged) {
    fx::ChildWindow a({"fx-snap-A", 100, 100, 300, 200});
    fx::ChildWindow b({"fx-snap-B", 500, 300, 300, 200});
    ASSERT_TRUE(a.started() && b.started());
    fx::run("xdotool", {"windowactivate", "--sync", QString::number(a.window())});
    auto before = quiet();
    ASSERT_TRUE(before) << "the desktop never settled";

    // The program's own overlays moving or restacking change no answer.
    platform::qtbackend::QtWindowFactory factory;
    auto dim = factory.createWindow({{0, 0}, {1280, 800}}, 0, 2, true);
    dim->setBackgroundColor({0, 0, 0, 0.5});
    dim->setIgnoresMouseEvents(true);
    dim->orderBelow(long(a.window()));
    ASSERT_TRUE(fx::waitUntil([&] { return fx::isMapped(*x, unsigned(dim->windowNumber())); }));
    before = quiet(); // (it was new: shown once, read once)
    ASSERT_TRUE(before);
    for (int i = 0; i < 3; ++i) {
        dim->orderBelow(long(i % 2 ? a.window() : b.window()));
        sync();
        fx::settle(50);
        EXPECT_EQ(server.snapshot(onScreen), before) << "restack " << i;
    }

    // Each real change makes the next snapshot a new reading that shows it.
    const struct {
        const char* label;
        std::function<void()> change;
        std::function<bool(const platform::WindowSnapshot&)> shows;
    } changes[] = {
        {"another window activated",
         [&] {
             fx::run("xdotool", {"windowactivate", "--sync", QString::number(b.window())});
         },
         [&](const platform::WindowSnapshot& s) {
             for (const auto& e : *s.windowList())
                 if (e.layer == 0)
                     return e.number == long(b.window());
             return false;
         }},
        {"a window renamed",
         [&] {
             fx::run("xdotool",
                     {"set_window", "--name", "fx-renamed", QString::number(a.window())});
         },
         [&](const platform::WindowSnapshot& s) {
             for (const auto& e : *s.windowList())
                 if (e.number == long(a.window()))
                     return e.name == "fx-renamed";
             return false;
         }},
        {"a window moved",
         [&] {
             fx::run("xdotool",
                     {"windowmove", "--sync", QString::number(b.window()), "600", "350"});
         },
         [&](const platform::WindowSnapshot& s) {
             for (const auto& e : *s.windowList())
                 if (e.number == long(b.window()))
                     return e.bounds && e.bounds->origin.x > 550;
             return false;
         }},
        {"a window closed",
         [&] {
             fx::run("xdotool", {"windowunmap", "--sync", QString::number(b.window())});
         },
         [&](const platform::WindowSnapshot& s) {
             for (const auto& e : *s.windowList())
                 if (e.number == long(b.window()))
                     return false;
             return true;
         }},
    };
    for (const auto& change : changes) {
        before = quiet();
        ASSERT_TRUE(before) << change.label;
        change.change();
        EXPECT_TRUE(fx::waitUntil([&] {
            auto now = server.snapshot(onScreen);
            return now != before && now->windowList() && change.shows(*now);
        })) << change.label;
    }
}

} // namespace
