#include "app/AppDelegate.h"
#include "platform/UserDefaults.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

namespace {

const char* const noTrayTitle = "Your desktop shows no tray icons";

// The alerts about a missing tray, among whatever else the launch showed.
std::vector<platform::AlertRequest> noTrayAlerts(const testing_support::TestPlatform& t) {
    std::vector<platform::AlertRequest> found;
    for (const auto& alert : t.modal.alerts)
        if (alert.messageText == noTrayTitle)
            found.push_back(alert);
    return found;
}

// Work queued for after the grace time.
std::size_t graceChecks(const testing_support::TestPlatform& t) {
    std::size_t n = 0;
    for (const auto& task : t.queue.pending)
        n += task.delay == 5.0 ? 1 : 0;
    return n;
}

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
        EXPECT_TRUE(noTrayAlerts(t).empty()) << "nothing before the grace time is over";
        ASSERT_EQ(graceChecks(t), 1u);
        t.queue.runPending();
        const auto alerts = noTrayAlerts(t);
        ASSERT_EQ(alerts.size(), c.alerts);
        if (c.alerts) {
            EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
            EXPECT_NE(alerts[0].informativeText.find("tray"), std::string::npos);
        }
        EXPECT_EQ(graceChecks(t), 0u) << "checked once per launch";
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
