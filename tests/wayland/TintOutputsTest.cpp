#include "wayland/WaylandSupport.h"

#include "platform/wayland/WaylandConnection.h"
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

} // namespace
