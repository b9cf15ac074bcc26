#include "wayland/PrivateCompositor.h"
#include "wayland/WaylandSupport.h"

#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandIdleInhibit.h"
#include "platform/wayland/WaylandWindows.h"

#include <gtest/gtest.h>

// Adds an output to the shared sway session, which stays in its layout: this file's tests run
// after the other sway tests (the tier runs in file order, one at a time).
namespace {

// Outputs that come while the tint is shown get a surface of their own.
TEST(WlSwayOutputs, TheTintCoversOutputsThatCome) {
    if (!wl::haveSway())
        GTEST_SKIP() << "needs the headless sway of scripts/wayland-session.sh";
    auto connection = std::make_shared<platform::wayland::WaylandConnection>();
    ASSERT_TRUE(connection->isConnected());
    ASSERT_TRUE(connection->layerShell());
    platform::wayland::WaylandWindowFactory factory(connection);
    auto window = factory.createTintWindow({{0, 0}, {1280, 800}}, 0, 2, false);
    auto* tint = dynamic_cast<platform::wayland::LayerTintWindow*>(window.get());
    ASSERT_TRUE(tint);
    const std::size_t outputs = connection->outputs().size();
    ASSERT_GE(outputs, 1u);
    tint->setBackgroundColor({1, 0, 0, 0.5});
    tint->orderFrontRegardless();
    EXPECT_EQ(tint->surfaceCount(), outputs);
    EXPECT_EQ(tint->presentation(), platform::WindowPresentation::Window);

    ASSERT_TRUE(wl::sway({"create_output"}));
    EXPECT_TRUE(wl::waitUntil([&] { return tint->surfaceCount() == outputs + 1; }, 10000));
    // The other tests expect one output: the new one is switched off again. (sway 1.7 keeps a
    // disabled headless output's global and has no unplug: an output's going cannot be played.)
    const QString added = "HEADLESS-" + QString::number(outputs + 1);
    EXPECT_TRUE(wl::sway({"output", added, "disable"}));

    tint->orderOut();
    EXPECT_EQ(tint->surfaceCount(), 0u);
    EXPECT_FALSE(tint->isVisible());
    EXPECT_TRUE(connection->roundtrip()) << "the compositor refused a request";
}

// A sway nested in the session's, whose outputs are windows there: closing one unplugs that
// output (its wl_output global goes, its layer surfaces are closed). The tint keeps one surface
// per output left, shows on it, and follows outputs that come and go while it shows.
TEST(WlSwayOutputs, TheTintFollowsOutputsUnpluggedWhileItShows) {
    if (!wl::haveSway())
        GTEST_SKIP() << "needs the headless sway of scripts/wayland-session.sh";
    wl::PrivateSway nested(wl::PrivateSway::Backend::Nested, 2);
    ASSERT_TRUE(nested.started());
    auto connection = std::make_shared<platform::wayland::WaylandConnection>(nested.socket());
    ASSERT_TRUE(connection->isConnected());
    ASSERT_EQ(connection->outputs().size(), 2u);
    platform::wayland::WaylandWindowFactory factory(connection);
    auto window = factory.createTintWindow({{0, 0}, {1280, 800}}, 0, 2, false);
    auto* tint = dynamic_cast<platform::wayland::LayerTintWindow*>(window.get());
    ASSERT_TRUE(tint);
    tint->setBackgroundColor({0, 0, 1, 0.5});
    tint->orderFrontRegardless();
    EXPECT_EQ(tint->surfaceCount(), 2u);
    // A second tint that goes before the outputs change: its observer goes with it.
    factory.createTintWindow({{0, 0}, {1280, 800}}, 0, 2, false)->orderFrontRegardless();

    const auto tinted = [&] {
        const QImage shot = nested.screenshot();
        return !shot.isNull() && qBlue(shot.pixel(10, 10)) > qRed(shot.pixel(10, 10)) + 40;
    };
    EXPECT_TRUE(wl::waitUntil(tinted, 10000));
    const auto unplug = [&](std::size_t left) {
        const auto outputs = wl::swayWindowsOf(nested.pid());
        if (outputs.empty())
            return false;
        wl::sway({QString("[con_id=%1]").arg(outputs.back()), "kill"});
        return wl::waitUntil([&] { return connection->outputs().size() == left; }, 10000);
    };
    ASSERT_TRUE(unplug(1)) << wl::swayWindows();
    EXPECT_EQ(tint->surfaceCount(), 1u) << "a surface of the output that went is left";
    EXPECT_TRUE(tint->isVisible());
    EXPECT_TRUE(connection->roundtrip()) << "a request on what the compositor took back";
    EXPECT_TRUE(wl::waitUntil(tinted, 10000)) << "the output left lost its tint";

    // One that comes gets a surface, and takes it along when it goes.
    ASSERT_TRUE(nested.command({"create_output"}));
    EXPECT_TRUE(wl::waitUntil([&] { return tint->surfaceCount() == 2; }, 10000));
    ASSERT_TRUE(unplug(1));
    EXPECT_EQ(tint->surfaceCount(), 1u);

    tint->orderOut();
    EXPECT_EQ(tint->surfaceCount(), 0u);
    EXPECT_TRUE(connection->roundtrip());
    EXPECT_TRUE(wl::waitUntil([&] { return !tinted(); }, 10000)) << "a stale tint is left";
}

// Prevent Sleep's inhibitor sits on a one-pixel surface of the first output: when that output is
// unplugged, the next assertion holds a new one on an output still there.
TEST(WlSwayOutputs, TheIdleInhibitorMovesOffAnOutputThatGoes) {
    if (!wl::haveSway())
        GTEST_SKIP() << "needs the headless sway of scripts/wayland-session.sh";
    wl::PrivateSway nested(wl::PrivateSway::Backend::Nested, 2);
    ASSERT_TRUE(nested.started());
    auto connection = std::make_shared<platform::wayland::WaylandConnection>(nested.socket());
    ASSERT_EQ(connection->outputs().size(), 2u);
    platform::wayland::WaylandIdleInhibit awake(connection);
    ASSERT_TRUE(awake.createAssertion("NoDisplaySleepAssertion", 255, "Prevent Sleep"));
    ASSERT_TRUE(connection->roundtrip());
    EXPECT_TRUE(awake.isInhibiting());
    // The first output is the first window nested sway opened.
    const auto outputs = wl::swayWindowsOf(nested.pid());
    ASSERT_EQ(outputs.size(), 2u);
    wl::sway({QString("[con_id=%1]").arg(outputs.front()), "kill"});
    ASSERT_TRUE(wl::waitUntil([&] { return connection->outputs().size() == 1; }, 10000));
    ASSERT_TRUE(connection->roundtrip());
    ASSERT_TRUE(awake.createAssertion("NoDisplaySleepAssertion", 255, "Prevent Sleep"));
    EXPECT_TRUE(connection->roundtrip()) << "a request on what the compositor took back";
    EXPECT_TRUE(awake.isInhibiting()) << "the inhibitor is left on a surface that went";
}

// An observer's token may outlive its connection: dropping it then touches nothing.
TEST(WlSwayOutputs, AnObserverTokenOutlivesItsConnection) {
    if (!wl::haveSway())
        GTEST_SKIP() << "needs the headless sway of scripts/wayland-session.sh";
    auto connection = std::make_shared<platform::wayland::WaylandConnection>();
    ASSERT_TRUE(connection->isConnected());
    int told = 0;
    platform::wayland::WaylandConnection::Observer observer;
    observer.lost = [&] {
        ++told;
    };
    auto token = connection->observe(std::move(observer));
    connection.reset();
    token.reset();
    EXPECT_EQ(told, 0);
}

} // namespace
