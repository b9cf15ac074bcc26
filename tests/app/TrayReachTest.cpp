#include "app/AppDelegate.h"
#include "platform/UserDefaults.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

namespace {

TEST(TrayReach, TheUserIsToldOnceWhenNoTrayShowsTheIconAfterTheGraceTime) {
    struct Case {
        const char* name;
        bool trayShown;
        bool providesButton;
        std::size_t alerts;
    };
    for (const Case& c :
         {Case{"a tray shows the icon", true, true, 0}, Case{"no tray", false, true, 1},
          Case{"no tray and no button", false, false, 1}}) {
        SCOPED_TRACE(c.name);
        auto t = testing_support::makeTestPlatform();
        t.statusBar.trayShown = c.trayShown;
        t.statusBar.providesButton = c.providesButton;
        t.platform->defaults->setBool(true, "StartMessageAlertSuppression");
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        EXPECT_TRUE(t.modal.alerts.empty()) << "nothing before the grace time is over";
        ASSERT_EQ(t.queue.pending.size(), 1u);
        EXPECT_EQ(t.queue.pending[0].delay, 5.0);
        t.queue.runPending();
        ASSERT_EQ(t.modal.alerts.size(), c.alerts);
        if (c.alerts) {
            EXPECT_EQ(t.modal.alerts[0].messageText, "Your desktop shows no tray icons");
            EXPECT_EQ(t.modal.alerts[0].buttons, std::vector<std::string>{"OK"});
        }
        EXPECT_TRUE(t.queue.pending.empty()) << "checked once per launch";
    }
}

TEST(TrayReach, ASecondStartOpensAFreshMenuAtThePointer) {
    auto t = testing_support::makeTestPlatform();
    t.platform->defaults->setBool(true, "StartMessageAlertSuppression");
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    const auto atLaunch = delegate.mainMenu;
    int closes = 0;
    t.statusBar.whileMenuOpen = [&](platform::Menu& menu) {
        EXPECT_EQ(menu.numberOfItems(), 21u);
        return menu.itemWithTitle("Quit");
    };
    delegate.applicationShouldHandleReopen();
    closes = t.statusBar.closeCount;
    ASSERT_EQ(t.statusBar.popUps.size(), 1u);
    EXPECT_TRUE(t.statusBar.popUps[0].atPointer);
    EXPECT_NE(t.statusBar.popUps[0].menu, atLaunch) << "built afresh, as for a click";
    EXPECT_EQ(closes, 1) << "closing runs the menu's close handling";
    EXPECT_TRUE(t.app.terminated) << "a row chosen there is delivered";
}

} // namespace

namespace {

TEST(TrayReach, ATrayOnlyANewStartCanUseStartsTheProgramAfresh) {
    auto t = testing_support::makeTestPlatform();
    t.platform->defaults->setBool(true, "StartMessageAlertSuppression");
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    auto* item = t.statusBar.item();
    ASSERT_TRUE(item && item->onTrayNeedsRestart);
    EXPECT_EQ(t.app.relaunchCount, 0);
    item->onTrayNeedsRestart();
    EXPECT_EQ(t.app.relaunchCount, 1);
    EXPECT_FALSE(t.app.terminated);
}

} // namespace
