#include "app/AppDelegate.h"
#include "base/Url.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "platform/testing/ManualTimers.h"
#include "platform/testing/RecordingPowerAssertions.h"
#include "power/PreventSleepDurations.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::testing::ManualTimer;
using platform::testing::RecordingPowerAssertions;

const std::vector<std::string> durationTitles{"5 Minutes",  "10 Minutes",  "15 Minutes",
                                              "30 Minutes", "1 Hour",      "2 Hours",
                                              "3 Hours",    "Indefinitely"};

// A test platform with a power manager that records; the delegate is made on first use, after
// the test has seeded the store.
class PreventSleepTest : public ::testing::Test {
protected:
    PreventSleepTest() : tp(testing_support::makeTestPlatform()), power(&tp.power) {}

    AppDelegate& app() {
        if (!delegate)
            delegate = std::make_unique<AppDelegate>();
        return *delegate;
    }
    platform::UserDefaults& store() { return *tp.platform->defaults; }
    void seed(bool enabled, std::optional<std::string> duration) {
        store().setBool(enabled, "PreventSleepEnabled");
        if (duration)
            store().setObject(platform::PlistValue(*duration), "SelectedDuration");
    }

    // The whole status menu, as a click on the icon builds it (or the launch, which also
    // registers for sleep and wake); the prevent-sleep heading.
    platform::MenuItem& openMenu(bool launch = false) {
        if (launch) {
            store().setBool(true, "StartMessageAlertSuppression");
            app().applicationDidFinishLaunching();
        } else {
            app().buildStatusMenu(false);
        }
        auto* heading = app().mainMenu->itemWithTitle("Prevent Sleep");
        EXPECT_NE(heading, nullptr);
        return *heading;
    }
    platform::Menu& submenu() { return *openMenu().submenu; }
    void choose(const std::string& title) {
        auto* row = submenu().itemWithTitle(title);
        ASSERT_NE(row, nullptr) << title;
        ASSERT_TRUE(app().performAction(*row)) << title;
    }
    bool timerRuns() const { return delegate->sleepTimer && delegate->sleepTimer->isValid(); }
    // One second of the countdown, as the timer delivers it.
    void tick(int times = 1) {
        for (int i = 0; i < times; ++i) {
            ASSERT_TRUE(timerRuns()) << "no countdown after " << i << " ticks";
            ASSERT_TRUE(static_cast<ManualTimer&>(*delegate->sleepTimer).fire());
        }
    }
    std::string headingText() { return openMenu().displayTitle(); }
    bool storedOn() { return store().boolForKey("PreventSleepEnabled"); }

    testing_support::TestPlatform tp;
    RecordingPowerAssertions* power;
    std::unique_ptr<AppDelegate> delegate;
};

TEST(PreventSleepDurations, CountersAndHeadingTexts) {
    struct Case {
        std::string title;
        std::int64_t counter;
    };
    for (const Case& c : std::vector<Case>{{"5 Minutes", 300},
                                           {"10 Minutes", 600},
                                           {"15 Minutes", 900},
                                           {"30 Minutes", 1800},
                                           {"1 Hour", 3600},
                                           {"2 Hours", 7200},
                                           {"3 Hours", 10800},
                                           {"Indefinitely", -1},
                                           {"45 Minutes", 0},
                                           {"", 0}})
        EXPECT_EQ(power::counterForDuration(c.title), c.counter) << c.title;

    for (const auto& [seconds, text] :
         std::vector<std::pair<std::int64_t, std::string>>{{5400, "01:30:00"},
                                                           {900, "00:15:00"},
                                                           {10800, "03:00:00"},
                                                           {3599, "00:59:59"},
                                                           {61, "00:01:01"},
                                                           {0, "00:00:00"}})
        EXPECT_EQ(power::activeHeadingTitle("1 Hour", seconds), "Prevent Sleep [" + text + "]");
    EXPECT_EQ(power::activeHeadingTitle("Indefinitely", -1), "Prevent Sleep");

    for (const auto& title : durationTitles)
        EXPECT_EQ(power::effectiveDuration(title), title);
    for (const char* outside : {"45 Minutes", "", "15 minutes", "Indefinite"})
        EXPECT_EQ(power::effectiveDuration(outside), "15 Minutes") << outside;
}

TEST_F(PreventSleepTest, SubmenuRowsStatesAndHeadingFollowTheStoredSettings) {
    struct Case {
        const char* name;
        bool enabled;
        std::optional<std::string> stored;
        std::string checked;
        std::string heading;
    };
    const std::vector<Case> cases{
        {"empty store", false, std::nullopt, "15 Minutes", "Prevent Sleep"},
        {"off with a choice", false, "1 Hour", "1 Hour", "Prevent Sleep"},
        {"on", true, "30 Minutes", "30 Minutes", "Prevent Sleep [00:30:00]"},
        {"on indefinitely", true, "Indefinitely", "Indefinitely", "Prevent Sleep"},
        {"a title outside the list", true, "45 Minutes", "15 Minutes", "Prevent Sleep [00:15:00]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.reset();
        tp.relaunch();
        seed(c.enabled, c.stored);
        auto& heading = openMenu(true);
        EXPECT_EQ(heading.title, "Prevent Sleep");
        EXPECT_EQ(heading.action, "");
        EXPECT_TRUE(heading.enabled);
        EXPECT_EQ(heading.isBold(), c.enabled);
        EXPECT_EQ(heading.displayTitle(), c.heading);
        if (c.enabled) {
            EXPECT_EQ(heading.attributedTitle->fontSize, 14.0);
        }

        const auto& rows = heading.submenu->itemArray();
        std::vector<std::string> titles;
        for (const auto& row : rows)
            titles.push_back(row->isSeparator ? "-" : row->title);
        std::vector<std::string> expected{"Enable", "-", "Start Screen Saver", "-"};
        expected.insert(expected.end(), durationTitles.begin(), durationTitles.end());
        EXPECT_EQ(titles, expected);
        EXPECT_FALSE(heading.submenu->autoenablesItems());
        for (const auto& row : rows) {
            if (row->isSeparator)
                continue;
            SCOPED_TRACE(row->title);
            const bool alwaysEnabled = row->title == "Enable" || row->title == "Start Screen Saver";
            EXPECT_EQ(row->enabled, c.enabled || alwaysEnabled);
            EXPECT_TRUE(row->keyEquivalent.empty());
            const bool checked = row->title == "Enable" ? c.enabled : row->title == c.checked;
            EXPECT_EQ(row->state, checked ? 1 : 0);
        }
        EXPECT_EQ(rows[0]->action, "preventSleepEnabled:");
        EXPECT_EQ(rows[2]->action, "startScreenSaver:");
        EXPECT_EQ(rows[4]->action, "preventSleepClicked:");
        EXPECT_EQ(timerRuns(), c.enabled) << "the start-up build starts the countdown";
        EXPECT_EQ(delegate->sleepTimer ? delegate->sleepTimer->timeInterval() : 1.0, 1.0);
    }
}

TEST_F(PreventSleepTest, CountdownAssertsEveryTickAndSwitchesItselfOffAtZero) {
    openMenu(true);
    choose("Enable");
    EXPECT_TRUE(app().preventSleepModel.isPreventSleepEnabled);
    EXPECT_TRUE(storedOn());
    EXPECT_EQ(app().preventSleepCounter, 900);
    EXPECT_EQ(headingText(), "Prevent Sleep [00:15:00]");

    tick(3);
    EXPECT_EQ(headingText(), "Prevent Sleep [00:14:57]");
    ASSERT_EQ(power->created.size(), 3u);
    for (const auto& made : power->created) {
        EXPECT_EQ(made.type, "NoDisplaySleepAssertion");
        EXPECT_EQ(made.level, 255);
        EXPECT_EQ(made.name, "Prevent Sleep");
    }
    EXPECT_EQ(power->held(), 0u) << "an assertion is given back within its tick";

    // A menu opened meanwhile changes nothing: the title is a snapshot.
    tick(896);
    EXPECT_EQ(headingText(), "Prevent Sleep [00:00:01]");
    tick();
    EXPECT_FALSE(app().preventSleepModel.isPreventSleepEnabled);
    EXPECT_FALSE(storedOn());
    EXPECT_FALSE(timerRuns());
    EXPECT_EQ(tp.timers.validCount(), 0u);
    EXPECT_EQ(headingText(), "Prevent Sleep");
    EXPECT_FALSE(openMenu().isBold());
    EXPECT_EQ(power->created.size(), 900u);
    EXPECT_EQ(power->held(), 0u);
}

TEST_F(PreventSleepTest, ARefusedAssertionIsNotReleasedAndTheCountdownGoesOn) {
    power->createSucceeds = false;
    openMenu(true);
    choose("Enable");
    tick(5);
    EXPECT_TRUE(power->released.empty());
    EXPECT_EQ(app().preventSleepCounter, 895);
}

TEST_F(PreventSleepTest, IndefinitelyNeverCountsAndIgnoresSleep) {
    seed(true, "Indefinitely");
    openMenu(true);
    EXPECT_EQ(app().preventSleepCounter, -1);
    tick(5000);
    EXPECT_EQ(app().preventSleepCounter, -1);
    EXPECT_TRUE(app().preventSleepModel.isPreventSleepEnabled);

    tp.workspace.fireWillSleep();
    EXPECT_TRUE(timerRuns()) << "sleep leaves an indefinite run alone";
    EXPECT_FALSE(app().resignDate);
    tp.clock.advance(3600);
    tp.workspace.fireDidWake();
    EXPECT_TRUE(timerRuns());
    EXPECT_EQ(app().preventSleepCounter, -1);
    auto& heading = openMenu();
    EXPECT_TRUE(heading.isBold());
    EXPECT_EQ(heading.displayTitle(), "Prevent Sleep");
}

TEST_F(PreventSleepTest, ChoosingTheCheckedDurationChangesNothingAnotherRestartsTheCount) {
    openMenu(true);
    choose("Enable");
    tick(100);
    const auto timer = app().sleepTimer;
    choose("15 Minutes");
    EXPECT_EQ(app().preventSleepCounter, 800);
    EXPECT_EQ(app().sleepTimer, timer);

    choose("1 Hour");
    EXPECT_EQ(app().preventSleepCounter, 3600);
    EXPECT_EQ(app().preventSleepModel.selectedDuration, "1 Hour");
    EXPECT_EQ(store().stringForKey("SelectedDuration"), "1 Hour");
    EXPECT_EQ(app().sleepTimer, timer) << "the running countdown goes on, from the new length";
    EXPECT_EQ(tp.timers.validCount(), 1u);
    EXPECT_EQ(submenu().itemWithTitle("1 Hour")->state, 1);
    EXPECT_EQ(submenu().itemWithTitle("15 Minutes")->state, 0);

    // Switching off keeps the counter; switching on again starts from the full length.
    choose("Enable");
    EXPECT_FALSE(timerRuns());
    EXPECT_EQ(app().preventSleepCounter, 3600);
    EXPECT_FALSE(storedOn());
    choose("Enable");
    tick(10);
    choose("Enable");
    choose("Enable");
    EXPECT_EQ(app().preventSleepCounter, 3600);
    EXPECT_EQ(tp.timers.validCount(), 1u);
}

TEST_F(PreventSleepTest, TimeAsleepCountsAgainstTheRemainingTime) {
    struct Case {
        const char* name;
        double asleep;
        bool stillOn;
        std::int64_t left;
    };
    const std::vector<Case> cases{
        {"ten minutes of fifteen", 600, true, 300},
        {"a fraction is cut off", 600.9, true, 300},
        {"one second short of the end", 899, true, 1},
        {"exactly the time left", 900, false, 0},
        {"twenty minutes of fifteen", 1200, false, -300},
        {"a clock set back", -3600, true, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.reset();
        tp.relaunch();
        seed(true, "15 Minutes");
        openMenu(true);
        const std::size_t timersBefore = tp.timers.timers.size();

        tp.workspace.fireWillSleep();
        EXPECT_FALSE(timerRuns()) << "no ticks while asleep";
        ASSERT_TRUE(app().resignDate);
        EXPECT_EQ(*app().resignDate, tp.clock.now());
        tp.clock.advance(c.asleep);
        tp.workspace.fireDidWake();

        EXPECT_EQ(app().preventSleepModel.isPreventSleepEnabled, c.stillOn);
        EXPECT_EQ(storedOn(), c.stillOn);
        EXPECT_EQ(app().preventSleepCounter, c.left);
        EXPECT_EQ(timerRuns(), c.stillOn);
        EXPECT_EQ(tp.timers.validCount(), c.stillOn ? 1u : 0u);
        EXPECT_EQ(tp.timers.timers.size(), timersBefore + (c.stillOn ? 1 : 0))
            << "waking starts a new timer";
        EXPECT_FALSE(app().resignDate);
        EXPECT_EQ(openMenu().isBold(), c.stillOn);
    }
}

TEST_F(PreventSleepTest, SleepAndWakeOutsideACountdownChangeNothing) {
    // Off: sleeping records nothing, waking finds nothing.
    openMenu(true);
    tp.workspace.fireWillSleep();
    EXPECT_FALSE(app().resignDate);
    tp.workspace.fireDidWake();
    EXPECT_FALSE(timerRuns());

    // A wake without a sleep before it leaves a countdown as it was.
    choose("Enable");
    tick(10);
    tp.clock.advance(500);
    tp.workspace.fireDidWake();
    EXPECT_EQ(app().preventSleepCounter, 890);
    EXPECT_EQ(tp.timers.validCount(), 1u);

    // Switched off while suspended: waking keeps the sleep moment and starts nothing.
    tp.workspace.fireWillSleep();
    choose("Enable");
    tp.clock.advance(60);
    tp.workspace.fireDidWake();
    EXPECT_TRUE(app().resignDate);
    EXPECT_FALSE(timerRuns());
    EXPECT_EQ(app().preventSleepCounter, 890);

    // Switched on again before the late wake: one timer, never two.
    choose("Enable");
    tp.workspace.fireDidWake();
    EXPECT_EQ(tp.timers.validCount(), 1u);
    EXPECT_EQ(app().preventSleepCounter, 900 - 60);
}

TEST_F(PreventSleepTest, RelaunchingWhileOnStartsAgainFromTheFullDuration) {
    seed(false, "30 Minutes");
    openMenu(true);
    choose("Enable");
    tick(600);
    EXPECT_EQ(headingText(), "Prevent Sleep [00:20:00]");

    delegate.reset();
    tp.relaunch();
    auto& heading = openMenu(true);
    EXPECT_EQ(heading.displayTitle(), "Prevent Sleep [00:30:00]");
    EXPECT_TRUE(timerRuns());
}

TEST_F(PreventSleepTest, ATitleOutsideTheListCountsFifteenMinutesAndReachesZero) {
    seed(true, "45 Minutes");
    openMenu(true);
    EXPECT_EQ(app().preventSleepCounter, 900);
    choose("15 Minutes");
    EXPECT_EQ(store().stringForKey("SelectedDuration"), "45 Minutes")
        << "the checked row is the one in effect: choosing it changes nothing";
    tick(900);
    EXPECT_FALSE(app().preventSleepModel.isPreventSleepEnabled);
    EXPECT_EQ(app().preventSleepCounter, 0);
    EXPECT_EQ(headingText(), "Prevent Sleep");
}

TEST_F(PreventSleepTest, ScreenSaverStartsWhetherOrNotSleepIsPrevented) {
    const std::string saverApplication =
        platform::Url::fileURLWithPath("/System/Library/CoreServices/ScreenSaverEngine.app", true)
            .absoluteString();
    for (const bool freedesktop : {false, true}) {
        // The original layout opens the saver application; this desktop asks its own saver.
        if (freedesktop)
            tp.platform->locations.screenSaverApplication.reset();
        for (const bool on : {false, true}) {
            SCOPED_TRACE(std::string(freedesktop ? "freedesktop, " : "original, ") +
                         (on ? "on" : "off"));
            if (app().preventSleepModel.isPreventSleepEnabled != on)
                choose("Enable");
            auto* row = submenu().itemWithTitle("Start Screen Saver");
            ASSERT_TRUE(row);
            EXPECT_TRUE(row->enabled);
            const int startsBefore = power->screenSaverStarts;
            const auto opensBefore = tp.workspace.openedURLs.size();
            ASSERT_TRUE(app().performAction(*row));
            EXPECT_EQ(power->screenSaverStarts, startsBefore + (freedesktop ? 1 : 0));
            ASSERT_EQ(tp.workspace.openedURLs.size(), opensBefore + (freedesktop ? 0 : 1));
            if (!freedesktop) {
                EXPECT_EQ(tp.workspace.openedURLs.back(), saverApplication);
            }
            EXPECT_EQ(app().preventSleepModel.isPreventSleepEnabled, on);
            EXPECT_EQ(timerRuns(), on);
        }
    }
    EXPECT_EQ(platform::SystemLayout::freedesktop().screenSaverApplication, std::nullopt);
}

TEST_F(PreventSleepTest, WithNothingToKeepTheDisplayAwakeTheFeatureSaysSoAndStaysOff) {
    power->available = false;
    openMenu(true);
    choose("Enable");
    ASSERT_EQ(tp.modal.alerts.size(), 1u);
    EXPECT_EQ(tp.modal.alerts[0].messageText, "Prevent Sleep is not available");
    EXPECT_EQ(tp.modal.alerts[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_FALSE(app().preventSleepModel.isPreventSleepEnabled);
    EXPECT_FALSE(storedOn());
    EXPECT_FALSE(timerRuns());
    EXPECT_FALSE(openMenu().isBold());

    // Stored on from a desktop that had it: this run shows it off and keeps the stored choice.
    delegate.reset();
    tp.relaunch();
    seed(true, "1 Hour");
    auto& heading = openMenu(true);
    EXPECT_FALSE(heading.isBold());
    EXPECT_EQ(heading.submenu->itemWithTitle("Enable")->state, 0);
    EXPECT_FALSE(timerRuns());
    EXPECT_TRUE(storedOn());
    EXPECT_EQ(tp.modal.alerts.size(), 1u) << "no alert the user did not ask for";
}

} // namespace
