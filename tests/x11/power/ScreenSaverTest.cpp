// Prevent sleep against the X server's own screen saver, with a real one-second timer.
#include "app/AppDelegate.h"
#include "x11/support/X11Support.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "platform/qt/QtTimers.h"
#include "platform/x11/X11ScreenSaver.h"
#include "platform/x11/XcbConnection.h"
#include "support/TestPlatform.h"

#include <xcb/screensaver.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::x11::XcbConnection;

bool saverIsOn(XcbConnection& c) {
    auto info = c.wait<xcb_screensaver_query_info_reply>(
        c.send(xcb_screensaver_query_info(c.get(), c.root())));
    return info && info->state == XCB_SCREENSAVER_STATE_ON;
}

class power_ScreenSaver : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fx::haveDisplay())
            GTEST_SKIP() << "needs an X server";
        connection = XcbConnection::open();
        ASSERT_TRUE(connection);
        // The server blanks after three idle seconds from here on.
        fx::run("xset", {"s", "3", "s", "blank"});
        xcb_force_screen_saver(connection->get(), XCB_SCREEN_SAVER_RESET);
        xcb_flush(connection->get());
    }
    void TearDown() override {
        if (!connection)
            return;
        fx::run("xset", {"s", "default"});
        xcb_force_screen_saver(connection->get(), XCB_SCREEN_SAVER_RESET);
        xcb_flush(connection->get());
    }

    std::unique_ptr<XcbConnection> connection;
};

TEST_F(power_ScreenSaver, TheSaverStaysOffWhileSleepIsPreventedAndComesOnAfter) {
    ASSERT_TRUE(fx::waitUntil([&] { return saverIsOn(*connection); }, 30000))
        << "the server's saver never came on by itself: nothing would be shown here";
    xcb_force_screen_saver(connection->get(), XCB_SCREEN_SAVER_RESET);
    xcb_flush(connection->get());
    ASSERT_TRUE(fx::waitUntil([&] { return !saverIsOn(*connection); }));

    auto t = testing_support::makeTestPlatform();
    t.platform->timers = std::make_shared<platform::qtbackend::QtTimers>();
    auto saver = std::make_shared<platform::x11::X11ScreenSaver>();
    ASSERT_TRUE(saver->isAvailable());
    t.platform->powerAssertions = saver;
    t.platform->defaults->setBool(true, "StartMessageAlertSuppression");
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    auto enableRow = [&] {
        delegate.buildStatusMenu(false);
        return delegate.mainMenu->itemWithTitle("Prevent Sleep")->submenu->itemWithTitle("Enable");
    };
    ASSERT_TRUE(delegate.performAction(*enableRow()));

    // Ten seconds, more than three times the saver's idle time, watched all along.
    bool cameOn = false;
    fx::waitUntil(
        [&] {
            cameOn = cameOn || saverIsOn(*connection);
            return false;
        },
        10000);
    EXPECT_FALSE(cameOn) << "the saver came on while sleep was prevented";
    EXPECT_LE(delegate.preventSleepCounter, 900 - 8) << "the countdown ran in real time";

    ASSERT_TRUE(delegate.performAction(*enableRow()));
    EXPECT_FALSE(delegate.preventSleepModel.isPreventSleepEnabled);
    EXPECT_TRUE(fx::waitUntil([&] { return saverIsOn(*connection); }, 30000))
        << "switched off, the saver should come on again";
}

TEST_F(power_ScreenSaver, StartScreenSaverTurnsTheServersSaverOn) {
    ASSERT_FALSE(saverIsOn(*connection));
    fx::run("xset", {"s", "600"});
    auto t = testing_support::makeTestPlatform();
    t.platform->powerAssertions = std::make_shared<platform::x11::X11ScreenSaver>();
    // This desktop has no saver application: its saver is asked directly.
    t.platform->locations.screenSaverApplication.reset();
    AppDelegate delegate;
    delegate.buildStatusMenu(false);
    auto* row = delegate.mainMenu->itemWithTitle("Prevent Sleep")
                    ->submenu->itemWithTitle("Start Screen Saver");
    ASSERT_TRUE(row);
    ASSERT_TRUE(delegate.performAction(*row));
    EXPECT_TRUE(fx::waitUntil([&] { return saverIsOn(*connection); }));
    EXPECT_FALSE(delegate.preventSleepModel.isPreventSleepEnabled);
}

} // namespace
