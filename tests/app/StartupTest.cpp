#include "app/AppDelegate.h"
#include "app/OpenWindows.h"
#include "settings/PreferenceKeys.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

using platform::ActivationPolicy;
using platform::AlertResponse;
using Kind = platform::testing::ScriptedWorkspace::Kind;

TEST(Startup, WelcomeAlertComesFirstThenTheIconGetsItsImageAndAction) {
    auto t = testing_support::makeTestPlatform();
    std::size_t imagesWhileAlertUp = 99;
    t.modal.onAlert = [&](const platform::AlertRequest&) {
        imagesWhileAlertUp = t.statusBar.images.size();
    };
    AppDelegate delegate;
    EXPECT_EQ(t.statusBar.lengths, std::vector<double>{-2});
    EXPECT_TRUE(t.statusBar.images.empty()) << "constructed: no image yet";
    delegate.applicationDidFinishLaunching();

    ASSERT_EQ(t.modal.alerts.size(), 1u);
    const auto& alert = t.modal.alerts[0];
    EXPECT_EQ(alert.messageText, "Welcome to Tolvane!");
    EXPECT_EQ(alert.informativeText,
              "I am a menubar only app. Please click my icon from the menubar to get started. "
              "Hope you love me!");
    EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(alert.suppressionButtonTitle, std::optional<std::string>("Do not show again"));
    EXPECT_EQ(alert.style, platform::AlertStyle::Warning);
    EXPECT_EQ(imagesWhileAlertUp, 0u);

    ASSERT_EQ(t.statusBar.images.size(), 1u);
    EXPECT_EQ(t.statusBar.images[0].name, "StatusBarButtonImage");
    EXPECT_TRUE(t.statusBar.images[0].isTemplate);
    EXPECT_EQ(t.statusBar.actionMask, std::optional<unsigned>(20));
    EXPECT_EQ(delegate.systemApps, std::vector<std::string>{"/Applications/Xcode.app"});
    EXPECT_EQ(t.workspace.observerCount(Kind::DidWake), 1u);
    EXPECT_EQ(t.workspace.observerCount(Kind::WillSleep), 1u);
    EXPECT_EQ(delegate.mainMenu->numberOfItems(), 21u);
}

TEST(Startup, WelcomeAnswerDecidesWhetherTheNextStartShowsIt) {
    struct Case {
        const char* name;
        AlertResponse answer;
        bool stored;
    };
    const Case cases[] = {
        {"ticked + OK", {1000, true}, true},
        {"not ticked", {1000, false}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = testing_support::makeTestPlatform();
        t.modal.answerNext(c.answer);
        {
            AppDelegate delegate;
            delegate.applicationDidFinishLaunching();
        }
        EXPECT_EQ(
            t.platform->defaults->objectForKey(keys::StartMessageAlertSuppression).has_value(),
            c.stored);

        t.relaunch();
        AppDelegate again;
        again.applicationDidFinishLaunching();
        EXPECT_EQ(t.modal.alerts.size(), c.stored ? 1u : 2u);
        EXPECT_EQ(t.statusBar.images.size(), 2u);
    }
}

TEST(Startup, WithoutAButtonTheRestOfTheStartUpStillRuns) {
    auto t = testing_support::makeTestPlatform();
    t.statusBar.providesButton = false;
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(t.statusBar.images.empty());
    EXPECT_FALSE(t.statusBar.click());
    EXPECT_EQ(delegate.mainMenu->numberOfItems(), 21u);
    EXPECT_EQ(t.workspace.observerCount(Kind::DidWake), 1u);
    EXPECT_EQ(delegate.systemApps.size(), 1u);
}

TEST(Startup, SharedIsTheLiveDelegate) {
    auto t = testing_support::makeTestPlatform();
    {
        AppDelegate delegate;
        EXPECT_EQ(AppDelegate::shared(), &delegate);
    }
    EXPECT_EQ(AppDelegate::shared(), nullptr);
}

TEST(Startup, EachClickPopsUpAFreshlyBuiltMenuBelowTheButton) {
    auto t = testing_support::makeTestPlatform();
    t.statusBar.buttonFrame = {{4, 0}, {24, 22}};
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    const auto launchMenu = delegate.mainMenu;

    ASSERT_TRUE(t.statusBar.click());
    ASSERT_TRUE(t.statusBar.click());
    ASSERT_EQ(t.statusBar.popUps.size(), 2u);
    EXPECT_NE(t.statusBar.popUps[0].menu, launchMenu);
    EXPECT_NE(t.statusBar.popUps[1].menu, t.statusBar.popUps[0].menu);
    EXPECT_EQ(t.statusBar.popUps[1].menu, delegate.mainMenu);
    EXPECT_EQ(t.statusBar.popUps[0].location, (platform::Point{4 - 12, 29}));
    EXPECT_EQ(t.statusBar.closeCount, 2);
    // Desktops that draw the menu themselves get a fresh one too.
    auto provided = t.statusBar.provideMenu();
    ASSERT_TRUE(provided);
    EXPECT_NE(provided, t.statusBar.popUps[1].menu);
    EXPECT_EQ(provided->numberOfItems(), 21u);
}

TEST(Startup, LauncherLookupMatchesTheExactIdentifierInOrder) {
    auto app = [](pid_t pid, std::optional<std::string> id) {
        platform::RunningApplication a;
        a.processIdentifier = pid;
        a.bundleIdentifier = std::move(id);
        return a;
    };
    const std::vector<platform::RunningApplication> apps = {
        app(1, "com.drevalo.LauncherApplication"), app(2, std::nullopt),
        app(3, "com.drevalo.launcherapplication"), app(4, "com.drevalo.LauncherApplication.x"),
        app(5, "com.drevalo.LauncherApplication")};
    auto found = AppDelegate::runningApplicationsWithBundleIdentifier(
        apps, "com.drevalo.LauncherApplication");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].processIdentifier, 1);
    EXPECT_EQ(found[1].processIdentifier, 5);
}

TEST(Startup, TheProgramIsAnAccessoryAgainOnlyWhenItsLastWindowCloses) {
    // Windows open in order and close in the order given; after each close the policy is read.
    struct Case {
        const char* name;
        int open;
        std::vector<int> closeOrder;
        std::vector<ActivationPolicy> afterEachClose;
    };
    const Case cases[] = {
        {"one window", 1, {0}, {ActivationPolicy::Accessory}},
        {"two, first closes first",
         2,
         {0, 1},
         {ActivationPolicy::Regular, ActivationPolicy::Accessory}},
        {"two, last closes first",
         2,
         {1, 0},
         {ActivationPolicy::Regular, ActivationPolicy::Accessory}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = testing_support::makeTestPlatform();
        std::vector<std::optional<OpenWindows::Membership>> windows(c.open);
        for (auto& window : windows) {
            window.emplace();
            EXPECT_EQ(t.app.policy, ActivationPolicy::Regular);
        }
        EXPECT_EQ(t.app.activationCount, c.open) << "every window comes to the front";
        EXPECT_EQ(OpenWindows::shared().count(), static_cast<std::size_t>(c.open));
        for (std::size_t i = 0; i < c.closeOrder.size(); ++i) {
            windows[c.closeOrder[i]].reset();
            EXPECT_EQ(t.app.policy, c.afterEachClose[i]) << "after close " << i;
        }
        EXPECT_EQ(t.app.activationCount, c.open + 1) << "the last close activates once more";
        EXPECT_EQ(t.app.policyChanges.size(), 2u) << "none to some, and back";
    }
}

} // namespace
