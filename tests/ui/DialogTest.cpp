#include "platform/null/NullBackends.h"
#include "settings/PreferenceKeys.h"
#include "support/TestPlatform.h"
#include "ui/DVDialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

const char* const suppressionKeys[] = {
    keys::StartMessageAlertSuppression,
    keys::FocusTintAlertSuppression,
    keys::HideDesktopIconsAlertSuppression,
    keys::SIPStatusAlertSuppression,
};

// The one key expected to hold true afterwards; every other suppression key must stay absent.
void expectOnlyStored(const platform::UserDefaults& defaults, const char* key) {
    for (const char* k : suppressionKeys) {
        SCOPED_TRACE(k);
        const bool expected = key && std::string(k) == key;
        EXPECT_EQ(defaults.objectForKey(k).has_value(), expected);
        EXPECT_EQ(defaults.boolForKey(k), expected);
    }
}

TEST(Dialog, SuppressionIsRecordedByExactTitleWhicheverButton) {
    struct Case {
        const char* name;
        const char* title;
        const char* second;
        const char* first;
        const char* box;
        platform::AlertResponse answer;
        std::pair<bool, bool> result;
        const char* storedKey;
    };
    const Case cases[] = {
        {"welcome ticked + OK",
         "Welcome to Tolvane!",
         "",
         "OK",
         "Do not show again",
         {1000, true},
         {true, true},
         keys::StartMessageAlertSuppression},
        {"welcome not ticked",
         "Welcome to Tolvane!",
         "",
         "OK",
         "Do not show again",
         {1000, false},
         {true, false},
         nullptr},
        {"title without its final !",
         "Welcome to Tolvane",
         "",
         "OK",
         "Do not show again",
         {1000, true},
         {true, true},
         nullptr},
        {"title in other case",
         "welcome to tolvane!",
         "",
         "OK",
         "Do not show again",
         {1000, true},
         {true, true},
         nullptr},
        {"confirm cleanup ticked + Cancel",
         "Confirm Cleanup",
         "Cancel",
         "Clear",
         "Delete contents of Downloads folder",
         {1001, true},
         {false, true},
         nullptr},
        {"conflict ticked + second button",
         "Attempt to Activate Conflicting Features!",
         "Later",
         "OK",
         "Do not show again",
         {1001, true},
         {false, true},
         keys::FocusTintAlertSuppression},
        {"hide icons ticked",
         "Your Desktop Icons Will Be Hidden!",
         "",
         "OK",
         "Do not show again",
         {1000, true},
         {true, true},
         keys::HideDesktopIconsAlertSuppression},
        {"integrity notice ticked",
         "All Selections Except the Trash Can Will Be Cleaned Up!",
         "",
         "OK",
         "Do not show again",
         {1000, true},
         {true, true},
         keys::SIPStatusAlertSuppression},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = testing_support::makeTestPlatform();
        t.modal.answerNext(c.answer);
        auto result = DVDialog::shared().showAlertWithSuppression(c.second, c.first, c.title,
                                                                  "details", std::string(c.box));
        EXPECT_EQ(result, c.result);
        expectOnlyStored(*t.platform->defaults, c.storedKey);

        ASSERT_EQ(t.modal.alerts.size(), 1u);
        const auto& alert = t.modal.alerts[0];
        EXPECT_EQ(alert.messageText, c.title);
        EXPECT_EQ(alert.informativeText, "details");
        EXPECT_EQ(alert.style, platform::AlertStyle::Warning);
        std::vector<std::string> buttons{c.first};
        if (*c.second)
            buttons.push_back(c.second);
        EXPECT_EQ(alert.buttons, buttons);
        EXPECT_EQ(alert.suppressionButtonTitle, std::optional<std::string>(c.box));
    }
}

TEST(Dialog, WithoutACheckBoxTitleThereIsNoBoxAndNothingIsRecorded) {
    auto t = testing_support::makeTestPlatform();
    t.modal.answerNext({1000, true}); // a box that is not there cannot be ticked
    auto result = DVDialog::shared().showAlertWithSuppression("", "OK", "Welcome to Tolvane!", "",
                                                              std::nullopt);
    EXPECT_EQ(result, std::make_pair(true, false));
    EXPECT_FALSE(t.modal.alerts.at(0).suppressionButtonTitle.has_value());
    expectOnlyStored(*t.platform->defaults, nullptr);
}

TEST(Dialog, PlainAlertReportsTheFirstButton) {
    struct Case {
        const char* second;
        int response;
        bool result;
        std::size_t buttons;
    };
    const Case cases[] = {
        {"", 1000, true, 1},
        {"Cancel", 1000, true, 2},
        {"Cancel", 1001, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.second) + " " + std::to_string(c.response));
        auto t = testing_support::makeTestPlatform();
        t.modal.answerNext({c.response, false});
        EXPECT_EQ(DVDialog::shared().showAlert(c.second, "Clear", "Confirm", "Sure?"), c.result);
        ASSERT_EQ(t.modal.alerts.size(), 1u);
        EXPECT_EQ(t.modal.alerts[0].buttons.size(), c.buttons);
        EXPECT_EQ(t.modal.alerts[0].buttons[0], "Clear");
        EXPECT_FALSE(t.modal.alerts[0].suppressionButtonTitle.has_value());
    }
}

TEST(Dialog, WithNobodyToAskNothingIsConfirmedOrRecorded) {
    auto t = testing_support::makeTestPlatform();
    t.platform->modalUI = std::make_shared<platform::null::NullModalUI>();
    EXPECT_FALSE(DVDialog::shared().showAlert("Cancel", "Clear", "Confirm Cleanup", "Sure?"));
    EXPECT_EQ(DVDialog::shared().showAlertWithSuppression("", "OK", "Welcome to Tolvane!", "Hi",
                                                          std::string("Do not show again")),
              std::make_pair(false, false));
    expectOnlyStored(*t.platform->defaults, nullptr);
}

} // namespace
