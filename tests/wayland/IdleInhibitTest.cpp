#include "wayland/WaylandSupport.h"

#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandIdleInhibit.h"

#include <gtest/gtest.h>

namespace {

using platform::wayland::WaylandConnection;
using platform::wayland::WaylandIdleInhibit;

// On sway an assertion holds an idle inhibitor, which the compositor takes; it goes a moment
// after the last assertion. Weston offers no inhibitor: nothing to hold there.
TEST(WlIdleInhibit, AnAssertionHoldsAnInhibitorUntilTheAssertionsStop) {
    if (!wl::haveSway() || !wl::haveWeston())
        GTEST_SKIP() << "needs the compositors of scripts/wayland-session.sh";
    auto connection = std::make_shared<WaylandConnection>();
    ASSERT_TRUE(connection->isConnected());
    WaylandIdleInhibit awake(connection, 300);
    ASSERT_TRUE(awake.isAvailable());
    ASSERT_TRUE(awake.createAssertion("PreventUserIdleDisplaySleep", 255, "Tolvane"));
    EXPECT_TRUE(awake.isInhibiting());
    EXPECT_TRUE(connection->roundtrip()) << "the compositor refused the inhibitor";
    wl::settle(150);
    ASSERT_TRUE(awake.createAssertion("PreventUserIdleDisplaySleep", 255, "Tolvane"));
    wl::settle(200);
    EXPECT_TRUE(awake.isInhibiting()) << "a new assertion keeps it";
    EXPECT_TRUE(wl::waitUntil([&] { return !awake.isInhibiting(); }, 3000));
    EXPECT_TRUE(connection->roundtrip());

    auto weston = std::make_shared<WaylandConnection>(wl::westonDisplay());
    ASSERT_TRUE(weston->isConnected());
    WaylandIdleInhibit none(weston);
    EXPECT_FALSE(none.isAvailable());
    EXPECT_FALSE(none.createAssertion("PreventUserIdleDisplaySleep", 255, "Tolvane"));
}

} // namespace
