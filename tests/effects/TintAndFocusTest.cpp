#include "EffectsFixture.h"

#include "settings/DVColor.h"
#include "settings/PreferenceKeys.h"

#include <cmath>

namespace effects_tests {
namespace {

using platform::Color;

void expectColorNear(const Color& actual, const Color& expected) {
    EXPECT_NEAR(actual.red, expected.red, 1e-9);
    EXPECT_NEAR(actual.green, expected.green, 1e-9);
    EXPECT_NEAR(actual.blue, expected.blue, 1e-9);
    EXPECT_NEAR(actual.alpha, expected.alpha, 1e-9);
}

Color rgb(int r, int g, int b, double a) {
    return Color{r / 255.0, g / 255.0, b / 255.0, a};
}

const Color customTint{0.1, 0.2, 0.3, 1};
const Color customDim{0.6, 0.5, 0.4, 1};

struct ColorCase {
    const char* color;
    const char* amount; // intensity or opacity title
    Color expected;
};

void PrintTo(const ColorCase& c, std::ostream* os) {
    *os << c.color << " at " << c.amount;
}

class TintColors : public EffectsTest, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(TintColors, WindowTakesTheChosenColourAtTheIntensitysAlpha) {
    store().setObject(platform::PlistValue(GetParam().color), keys::SelectedTintScreenColor);
    store().setObject(platform::PlistValue(GetParam().amount), keys::SelectedIntensity);
    store().setObject(platform::PlistValue(archiveColor(customTint)),
                      keys::SelectedCustomTintScreenColor);
    choose(&AppDelegate::buildTintScreenMenu, "Enable");
    expectColorNear(onlyWindow().backgroundColor, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TintColors,
    ::testing::Values(ColorCase{"Orange Color", "90% Intensity", rgb(252, 107, 10, 0.45)},
                      ColorCase{"Blue Color", "10% Intensity", rgb(37, 121, 204, 0.05)},
                      ColorCase{"Custom Color", "20% Intensity",
                                customTint.withAlphaComponent(0.1)},
                      // Unknown intensity: 0.3.
                      ColorCase{"White Color", "90 % Intensity", rgb(255, 255, 255, 0.3)},
                      // Unknown colour: black at 0.3 whatever the intensity.
                      ColorCase{"Mauve Color", "90% Intensity", Color{0, 0, 0, 0.3}},
                      ColorCase{"red color", "10% Intensity", Color{0, 0, 0, 0.3}}));

class FocusColors : public EffectsTest, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(FocusColors, WindowTakesTheChosenColourAtTheOpacitysAlpha) {
    store().setObject(platform::PlistValue(GetParam().color), keys::SelectedDimColor);
    store().setObject(platform::PlistValue(GetParam().amount), keys::SelectedOpacity);
    store().setObject(platform::PlistValue(archiveColor(customDim)), keys::SelectedCustomDimColor);
    choose(&AppDelegate::buildFocusModeMenu, "Enable");
    expectColorNear(onlyWindow().backgroundColor, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FocusColors,
    ::testing::Values(ColorCase{"Red Color", "50% Opacity", rgb(239, 54, 58, 0.5)},
                      ColorCase{"Black Color", "90% Opacity", Color{0, 0, 0, 0.9}},
                      ColorCase{"Custom Color", "10% Opacity", customDim.withAlphaComponent(0.1)},
                      // Unknown opacity: the alpha stays at its launch value 0.8.
                      ColorCase{"Green Color", "85% Opacity", rgb(32, 152, 68, 0.8)},
                      // Unknown colour: black at the alpha held before this application.
                      ColorCase{"Teal Color", "30% Opacity", Color{0, 0, 0, 0.8}}));

TEST_F(EffectsTest, UnknownOpacityKeepsTheAlphaOfThePreviousChoice) {
    choose(&AppDelegate::buildFocusModeMenu, "Enable");
    choose(&AppDelegate::buildFocusModeMenu, "30% Opacity");
    EXPECT_DOUBLE_EQ(app().alpha, 0.3);
    platform::MenuItem unknown("33% Opacity", "opacityClicked:");
    app().opacityClicked(unknown);
    EXPECT_DOUBLE_EQ(app().alpha, 0.3);
    EXPECT_DOUBLE_EQ(onlyWindow().backgroundColor.alpha, 0.3);
    EXPECT_EQ(store().stringForKey(keys::SelectedOpacity), "33% Opacity");
}

TEST_F(EffectsTest, TintOnOffKeepsAndReusesItsWindow) {
    choose(&AppDelegate::buildTintScreenMenu, "Enable");
    const auto& w = onlyWindow();
    EXPECT_EQ(w.contentRect, (platform::Rect{{0, 0}, {1280, 800}}));
    EXPECT_EQ(w.createdStyleMask, 0u);
    EXPECT_EQ(w.backing, 2);
    EXPECT_FALSE(w.defer);
    EXPECT_EQ(w.level, 1000);
    EXPECT_EQ(w.collectionBehavior, 17u);
    EXPECT_FALSE(w.opaque);
    EXPECT_TRUE(w.ignoresMouseEvents);
    EXPECT_TRUE(w.visible);
    EXPECT_TRUE(store().boolForKey(keys::TintScreenEnabled));

    choose(&AppDelegate::buildTintScreenMenu, "Enable");
    EXPECT_FALSE(onlyWindow().visible);
    EXPECT_FALSE(store().boolForKey(keys::TintScreenEnabled));

    choose(&AppDelegate::buildTintScreenMenu, "Enable");
    EXPECT_TRUE(onlyWindow().visible);
}

TEST_F(EffectsTest, FocusOffHidesStopsTheTimerAndForgetsTheFrontWindow) {
    workspace->applications = {application(100, platform::ActivationPolicy::Regular)};
    server->list = {{platform::testing::windowEntry(11, 100, "Notes")}};
    choose(&AppDelegate::buildFocusModeMenu, "Enable");
    const auto& w = onlyWindow();
    EXPECT_TRUE(w.defer);
    EXPECT_FALSE(w.opaque);
    EXPECT_EQ(w.collectionBehavior, 10u);
    EXPECT_EQ(w.level, 0);
    EXPECT_TRUE(w.visible);
    EXPECT_EQ(app().lastWindowNumber, 11);
    auto timer = app().focusTimer;
    ASSERT_TRUE(timer);
    EXPECT_DOUBLE_EQ(timer->timeInterval(), 0.5);

    choose(&AppDelegate::buildFocusModeMenu, "Enable");
    EXPECT_FALSE(onlyWindow().visible);
    EXPECT_FALSE(timer->isValid());
    EXPECT_FALSE(app().focusTimer);
    EXPECT_EQ(app().lastWindowNumber, 0);
    EXPECT_FALSE(store().boolForKey(keys::FocusModeEnabled));

    choose(&AppDelegate::buildFocusModeMenu, "Enable");
    EXPECT_TRUE(onlyWindow().visible);
    ASSERT_TRUE(app().focusTimer);
    EXPECT_NE(app().focusTimer, timer);
}

struct StoredChoiceCase {
    void (AppDelegate::*builder)(bool);
    const char* title;
    const char* key;
};

void PrintTo(const StoredChoiceCase& c, std::ostream* os) {
    *os << c.title;
}

class ChoicesWhileOff : public EffectsTest,
                        public ::testing::WithParamInterface<StoredChoiceCase> {};

TEST_P(ChoicesWhileOff, AreOnlyStored) {
    const auto& c = GetParam();
    auto& submenu = build(c.builder);
    auto* row = submenu.itemWithTitle(c.title);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(app().performAction(*row));
    EXPECT_EQ(store().stringForKey(c.key), c.title);
    EXPECT_TRUE(windows->windows.empty());
    EXPECT_EQ(pointer->addRequests, 0);
    EXPECT_EQ(server->listQueryCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChoicesWhileOff,
    ::testing::Values(
        StoredChoiceCase{&AppDelegate::buildTintScreenMenu, "Yellow Color",
                         keys::SelectedTintScreenColor},
        StoredChoiceCase{&AppDelegate::buildTintScreenMenu, "80% Intensity",
                         keys::SelectedIntensity},
        StoredChoiceCase{&AppDelegate::buildFocusModeMenu, "White Color", keys::SelectedDimColor},
        StoredChoiceCase{&AppDelegate::buildFocusModeMenu, "20% Opacity", keys::SelectedOpacity},
        StoredChoiceCase{&AppDelegate::buildHighlightMouseClicksMenu, "Red Color",
                         keys::SelectedHighlightColor},
        StoredChoiceCase{&AppDelegate::buildHighlightMouseClicksMenu, "8", keys::SelectedSize}));

TEST_F(EffectsTest, IntensityChosenWhileOffIsUsedAtTheNextSwitchOn) {
    choose(&AppDelegate::buildTintScreenMenu, "80% Intensity");
    choose(&AppDelegate::buildTintScreenMenu, "Red Color");
    choose(&AppDelegate::buildTintScreenMenu, "Enable");
    expectColorNear(onlyWindow().backgroundColor, rgb(239, 54, 58, 0.4));
}

// Switching one of tint and focus on while the other is on.
struct ConflictCase {
    const char* name;
    void (AppDelegate::*builder)(bool); // the feature switched on
    const char* otherKey;               // the feature switched off
    const char* onKey;
    const char* informativeText;
    bool suppressed;
    bool tick;
};

void PrintTo(const ConflictCase& c, std::ostream* os) {
    *os << c.name;
}

class ConflictFlows : public EffectsTest, public ::testing::WithParamInterface<ConflictCase> {};

TEST_P(ConflictFlows, SwitchTheOtherOffAndWarnUnlessSuppressed) {
    const auto& c = GetParam();
    workspace->applications = {application(100, platform::ActivationPolicy::Regular)};
    server->list = {{platform::testing::windowEntry(11, 100, "Notes")}};
    if (c.suppressed)
        store().setBool(true, keys::FocusTintAlertSuppression);
    // Bring the other feature on through its own row, which makes its window.
    const bool focusFirst = std::string(c.otherKey) == keys::FocusModeEnabled;
    choose(focusFirst ? &AppDelegate::buildFocusModeMenu : &AppDelegate::buildTintScreenMenu,
           "Enable");
    ASSERT_EQ(windows->windows.size(), 1u);
    const auto& otherWindow = *windows->windows[0];
    ASSERT_TRUE(otherWindow.visible);
    tp.modal.alerts.clear();
    if (c.tick)
        tp.modal.answerNext(platform::AlertResponse{1000, true});
    // While the alert is up the other feature is already off and this one not yet shown.
    bool shownBeforeAnswer = false;
    tp.modal.onAlert = [&](const platform::AlertRequest&) {
        shownBeforeAnswer = otherWindow.visible || windows->windows.size() > 1;
    };

    choose(c.builder, "Enable");

    EXPECT_FALSE(store().boolForKey(c.otherKey));
    EXPECT_TRUE(store().boolForKey(c.onKey));
    EXPECT_FALSE(otherWindow.visible);
    ASSERT_EQ(windows->windows.size(), 2u);
    EXPECT_TRUE(windows->windows[1]->visible);
    if (c.suppressed) {
        EXPECT_TRUE(tp.modal.alerts.empty());
    } else {
        ASSERT_EQ(tp.modal.alerts.size(), 1u);
        const auto& alert = tp.modal.alerts[0];
        EXPECT_EQ(alert.messageText, "Attempt to Activate Conflicting Features!");
        EXPECT_EQ(alert.informativeText, c.informativeText);
        EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
        EXPECT_EQ(alert.suppressionButtonTitle, "Do not show again");
        EXPECT_FALSE(shownBeforeAnswer);
    }
    EXPECT_EQ(store().boolForKey(keys::FocusTintAlertSuppression), c.suppressed || c.tick);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConflictFlows,
    ::testing::Values(
        ConflictCase{"TintOverFocus", &AppDelegate::buildTintScreenMenu, keys::FocusModeEnabled,
                     keys::TintScreenEnabled,
                     "Since Focus Mode and Tint Screen cannot exist simultaneously, we have "
                     "automatically disabled Focus Mode.",
                     false, false},
        ConflictCase{"TintOverFocusTicked", &AppDelegate::buildTintScreenMenu,
                     keys::FocusModeEnabled, keys::TintScreenEnabled,
                     "Since Focus Mode and Tint Screen cannot exist simultaneously, we have "
                     "automatically disabled Focus Mode.",
                     false, true},
        ConflictCase{"TintOverFocusSuppressed", &AppDelegate::buildTintScreenMenu,
                     keys::FocusModeEnabled, keys::TintScreenEnabled, "", true, false},
        ConflictCase{"FocusOverTint", &AppDelegate::buildFocusModeMenu, keys::TintScreenEnabled,
                     keys::FocusModeEnabled,
                     "Since Focus Mode and Tint Screen cannot exist simultaneously, we have "
                     "automatically disabled Tint Screen.",
                     false, false},
        ConflictCase{"FocusOverTintTicked", &AppDelegate::buildFocusModeMenu,
                     keys::TintScreenEnabled, keys::FocusModeEnabled,
                     "Since Focus Mode and Tint Screen cannot exist simultaneously, we have "
                     "automatically disabled Tint Screen.",
                     false, true},
        ConflictCase{"FocusOverTintSuppressed", &AppDelegate::buildFocusModeMenu,
                     keys::TintScreenEnabled, keys::FocusModeEnabled, "", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EffectsTest, FocusTimerLeftByTintIdlesAndTheNextBuildStopsIt) {
    workspace->applications = {application(100, platform::ActivationPolicy::Regular)};
    server->list = {{platform::testing::windowEntry(11, 100, "Notes")}};
    choose(&AppDelegate::buildFocusModeMenu, "Enable");
    auto timer = app().focusTimer;
    choose(&AppDelegate::buildTintScreenMenu, "Enable");
    ASSERT_TRUE(timer->isValid());
    server->clearRecords();
    app().updateFocusWindowOrder();
    EXPECT_EQ(server->listQueryCount(), 0u);

    build(&AppDelegate::buildFocusModeMenu);
    EXPECT_FALSE(timer->isValid());
    EXPECT_FALSE(app().focusTimer);
}

} // namespace
} // namespace effects_tests
