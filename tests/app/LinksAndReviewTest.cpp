#include "app/AppDelegate.h"
#include "app/DesktopAnswers.h"
#include "app/LinkAddresses.h"
#include "platform/UserNotifications.h"
#include "platform/null/NullBackends.h"
#include "settings/PreferenceKeys.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double day = 86400;

// Every notification asked for, with the handler of its buttons.
class RecordingUserNotifications : public platform::UserNotifications {
public:
    std::vector<platform::UserNotification> delivered;
    std::vector<std::function<void(const std::string&)>> handlers;

    bool isAvailable() const override { return true; }
    void deliver(const platform::UserNotification& notification,
                 std::function<void(const std::string&)> onAction) override {
        delivered.push_back(notification);
        handlers.push_back(std::move(onAction));
    }
};

class LinksAndReviewTest : public ::testing::Test {
protected:
    LinksAndReviewTest() : notifications(std::make_shared<RecordingUserNotifications>()) {
        tp.platform->userNotifications = notifications;
    }
    platform::UserDefaults& store() { return *tp.platform->defaults; }
    std::optional<platform::Date> dueDate() {
        return store().dateForKey(keys::ReviewPromptNextDate);
    }
    platform::Date now() const { return tp.clock.date; }

    testing_support::TestPlatform tp;
    std::shared_ptr<RecordingUserNotifications> notifications;
    AppDelegate delegate;
};

TEST_F(LinksAndReviewTest, EachLinkRowOpensItsAddressThroughTheDesktop) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"visitDrevalo:", links::makerHomePage()},
        {"openTolvaneHelp:", links::helpCentreFaq()},
        {"openPrivacyPolicy:", links::privacyPolicy()},
        {"rateOnAppStore:", links::storePage()},
    };
    for (const auto& [action, address] : rows) {
        SCOPED_TRACE(action);
        tp.workspace.openedURLs.clear();
        platform::MenuItem row("", action);
        ASSERT_TRUE(delegate.performAction(row));
        EXPECT_EQ(tp.workspace.openedURLs, std::vector<std::string>{address});
    }
    // The fixed parts of the addresses.
    EXPECT_EQ(links::makerHomePage().back(), '/');
    EXPECT_NE(links::helpCentreFaq().find("/hc/en-us/sections/"), std::string::npos);
    EXPECT_TRUE(links::helpCentreFaq().ends_with("-FAQ-Frequently-Asked-Questions-"));
    EXPECT_TRUE(links::privacyPolicy().ends_with("/macos/kestrove-menu/privacy-policy.html"));
    EXPECT_TRUE(links::helpCentreFaq().starts_with("https://"));
}

TEST_F(LinksAndReviewTest, TheStorePageFollowsTheSystemLayout) {
    const std::string store = links::storePage();
    EXPECT_TRUE(store.starts_with("macappstore://")) << store;
    EXPECT_NE(store.find("/app/id"), std::string::npos);
    EXPECT_TRUE(store.ends_with("?mt=12"));

    tp.platform->locations = platform::SystemLayout::freedesktop();
    EXPECT_TRUE(links::storePage().starts_with("appstream://")) << links::storePage();
    platform::MenuItem row("Rate on App Store", "rateOnAppStore:");
    ASSERT_TRUE(delegate.performAction(row));
    EXPECT_EQ(tp.workspace.openedURLs, std::vector<std::string>{links::storePage()});
}

TEST_F(LinksAndReviewTest, OnlyAddressesThatParseReachTheDesktop) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://www.drevalo.com/", true}, {"appstream://com.drevalo.Tolvane", true},
        {"mailto:help@drevalo.com", true},  {"", false},
        {"www.drevalo.com", false},         {"://nothing", false},
        {"https://two words", false},       {"https://line\nbreak", false},
        {"1http://digit-first", false},     {"https:", false},
    };
    for (const auto& [address, opens] : cases) {
        SCOPED_TRACE(address);
        tp.workspace.openedURLs.clear();
        delegate.openURLString(address);
        EXPECT_EQ(tp.workspace.openedURLs.size(), opens ? 1u : 0u);
    }
    tp.queue.runPending();
    EXPECT_TRUE(tp.modal.alerts.empty()) << "opened addresses need no word";
}

TEST_F(LinksAndReviewTest, ALinkThatNothingOpensIsSaidSoOnceAfterTheClick) {
    tp.workspace.openURLSucceeds = false;
    struct Case {
        const char* action;
        std::string address;
        const char* title;
    };
    const Case cases[] = {
        {"visitDrevalo:", links::makerHomePage(), "The Page Could Not Be Opened"},
        {"openTolvaneHelp:", links::helpCentreFaq(), "The Page Could Not Be Opened"},
        {"openPrivacyPolicy:", links::privacyPolicy(), "The Page Could Not Be Opened"},
        {"rateOnAppStore:", links::storePage(), "The Link Could Not Be Opened"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        tp.modal.alerts.clear();
        platform::MenuItem row("", c.action);
        ASSERT_TRUE(delegate.performAction(row));
        EXPECT_TRUE(tp.modal.alerts.empty()) << "not inside the menu action";
        tp.queue.runPending();
        ASSERT_EQ(tp.modal.alerts.size(), 1u);
        const auto& alert = tp.modal.alerts[0];
        EXPECT_EQ(alert.messageText, c.title);
        EXPECT_NE(alert.informativeText.find(c.address), std::string::npos)
            << alert.informativeText;
        EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
    }
    // An address that does not parse is still ignored without a word.
    tp.modal.alerts.clear();
    delegate.openURLString("www.drevalo.com");
    tp.queue.runPending();
    EXPECT_TRUE(tp.modal.alerts.empty());
}

TEST_F(LinksAndReviewTest, AFileThatNoFileManagerShowsIsSaidSo) {
    const auto file = platform::Url::fileURLWithPath("/home/ann/.config/Paint Pro/settings.ini");
    for (const bool shows : {true, false}) {
        SCOPED_TRACE(shows ? "a file manager answers" : "none answers");
        tp.modal.alerts.clear();
        tp.workspace.revealedURLs.clear();
        tp.workspace.revealSucceeds = shows;
        desktop::revealFile(file);
        tp.queue.runPending();
        EXPECT_EQ(tp.workspace.revealedURLs, std::vector<std::vector<platform::Url>>{{file}});
        if (shows) {
            EXPECT_TRUE(tp.modal.alerts.empty());
            continue;
        }
        ASSERT_EQ(tp.modal.alerts.size(), 1u);
        EXPECT_EQ(tp.modal.alerts[0].messageText, "The File Could Not Be Shown");
        EXPECT_NE(tp.modal.alerts[0].informativeText.find(file.path()), std::string::npos);
    }
}

TEST_F(LinksAndReviewTest, WithoutAPreviewerTheProgramShowsTheFileItself) {
    int ownPreviews = 0;
    desktop::previewFile("/home/ann/notes.txt", [&] { ++ownPreviews; });
    tp.queue.runPending();
    EXPECT_EQ(ownPreviews, 1);
    EXPECT_TRUE(tp.modal.alerts.empty());
}

TEST_F(LinksAndReviewTest, FirstClosesOnlySetTheDateSevenDaysAhead) {
    const platform::Date start = now();
    delegate.menuDidClose();
    EXPECT_EQ(dueDate(), start.addingTimeInterval(7 * day));
    tp.clock.advance(3 * day);
    delegate.menuDidClose();
    EXPECT_EQ(dueDate(), start.addingTimeInterval(7 * day)) << "the second close moves nothing";
    tp.clock.advance(4 * day); // exactly the stored date: not yet
    delegate.menuDidClose();
    tp.queue.runPending();
    EXPECT_TRUE(notifications->delivered.empty());
    EXPECT_EQ(dueDate(), start.addingTimeInterval(7 * day));
}

TEST_F(LinksAndReviewTest, APassedDateAsksOnceAfterTheMenuAndMovesFourteenDaysFromThen) {
    const platform::Date stored = now();
    store().setObject(stored, keys::ReviewPromptNextDate);
    tp.clock.advance(1);
    delegate.menuDidClose();
    EXPECT_TRUE(notifications->delivered.empty()) << "not inside the menu's closing";
    ASSERT_EQ(tp.queue.pending.size(), 1u);
    tp.clock.advance(5); // the task's own moment counts
    EXPECT_EQ(tp.queue.runPending(), 1u);

    ASSERT_EQ(notifications->delivered.size(), 1u);
    const auto& request = notifications->delivered[0];
    EXPECT_EQ(request.title, "Enjoying Tolvane?");
    ASSERT_EQ(request.actions.size(), 1u);
    EXPECT_EQ(request.actions[0].second, "Rate");
    EXPECT_EQ(dueDate(), now().addingTimeInterval(14 * day));

    // Pressing "Rate" opens the store page; any other answer opens nothing.
    notifications->handlers[0]("default");
    EXPECT_TRUE(tp.workspace.openedURLs.empty());
    notifications->handlers[0](request.actions[0].first);
    EXPECT_EQ(tp.workspace.openedURLs, std::vector<std::string>{links::storePage()});

    // Closing again before the new date asks nothing.
    tp.clock.advance(13 * day);
    delegate.menuDidClose();
    tp.queue.runPending();
    EXPECT_EQ(notifications->delivered.size(), 1u);
}

TEST_F(LinksAndReviewTest, AValueThatIsNotADateIsReplacedWithoutARequest) {
    for (const platform::PlistValue& junk :
         {platform::PlistValue("2024-01-01"), platform::PlistValue(true),
          platform::PlistValue(std::uint64_t{1})}) {
        store().setObject(junk, keys::ReviewPromptNextDate);
        delegate.menuDidClose();
        tp.queue.runPending();
        EXPECT_TRUE(notifications->delivered.empty());
        EXPECT_EQ(dueDate(), now().addingTimeInterval(7 * day));
    }
}

TEST_F(LinksAndReviewTest, WithoutANotificationServerTheScheduleStillRuns) {
    tp.platform->userNotifications = std::make_shared<platform::null::NullUserNotifications>();
    store().setObject(now(), keys::ReviewPromptNextDate);
    tp.clock.advance(day);
    delegate.menuDidClose();
    tp.queue.runPending();
    EXPECT_EQ(dueDate(), now().addingTimeInterval(14 * day));
}

} // namespace
