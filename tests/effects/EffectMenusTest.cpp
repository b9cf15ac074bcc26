#include "EffectsFixture.h"

#include "settings/PreferenceKeys.h"

#include <vector>

namespace effects_tests {
namespace {

struct MenuCase {
    const char* heading;
    void (AppDelegate::*builder)(bool);
    const char* enabledKey;
    const char* toggleAction;
    // The rows of the submenu ("-" a separator), with the stored choices they check.
    std::vector<std::string> rows;
    std::vector<std::pair<const char*, const char*>> storedChoices; // key, title
};

void PrintTo(const MenuCase& c, std::ostream* os) {
    *os << c.heading;
}

const std::vector<std::string> tintRows{"Enable",
                                        "-",
                                        "Preferences",
                                        "-",
                                        "Custom Color",
                                        "Red Color",
                                        "Orange Color",
                                        "Yellow Color",
                                        "Green Color",
                                        "Blue Color",
                                        "White Color",
                                        "Black Color",
                                        "-",
                                        "10% Intensity",
                                        "20% Intensity",
                                        "30% Intensity",
                                        "40% Intensity",
                                        "50% Intensity",
                                        "60% Intensity",
                                        "70% Intensity",
                                        "80% Intensity",
                                        "90% Intensity"};
const std::vector<std::string> focusRows{"Enable",
                                         "-",
                                         "Preferences",
                                         "-",
                                         "Custom Color",
                                         "Red Color",
                                         "Orange Color",
                                         "Yellow Color",
                                         "Green Color",
                                         "Blue Color",
                                         "White Color",
                                         "Black Color",
                                         "-",
                                         "10% Opacity",
                                         "20% Opacity",
                                         "30% Opacity",
                                         "40% Opacity",
                                         "50% Opacity",
                                         "60% Opacity",
                                         "70% Opacity",
                                         "80% Opacity",
                                         "90% Opacity"};
const std::vector<std::string> highlightRows{"Enable",
                                             "-",
                                             "Red Color",
                                             "Orange Color",
                                             "Yellow Color",
                                             "Green Color",
                                             "Blue Color",
                                             "White Color",
                                             "Black Color",
                                             "-",
                                             "1",
                                             "2",
                                             "3",
                                             "4",
                                             "5",
                                             "6",
                                             "7",
                                             "8",
                                             "9",
                                             "10"};

const std::vector<MenuCase> menuCases{
    {"Tint Screen",
     &AppDelegate::buildTintScreenMenu,
     keys::TintScreenEnabled,
     "tintScreenEnabled:",
     tintRows,
     {{keys::SelectedTintScreenColor, "Green Color"}, {keys::SelectedIntensity, "70% Intensity"}}},
    {"Focus Mode",
     &AppDelegate::buildFocusModeMenu,
     keys::FocusModeEnabled,
     "focusModeEnabled:",
     focusRows,
     {{keys::SelectedDimColor, "Custom Color"}, {keys::SelectedOpacity, "30% Opacity"}}},
    {"Highlight Mouse Cursor",
     &AppDelegate::buildHighlightMouseClicksMenu,
     keys::HighlightMouseClicksEnabled,
     "highlightMouseClicksEnabled:",
     highlightRows,
     {{keys::SelectedHighlightColor, "White Color"}, {keys::SelectedSize, "10"}}},
    {"Hide Desktop Icons",
     &AppDelegate::buildHideDesktopIconsMenu,
     nullptr,
     "hideDesktopIconsEnabled:",
     {"Enable"},
     {}},
};

std::vector<std::string> rowTitles(const platform::Menu& menu) {
    std::vector<std::string> titles;
    for (const auto& row : menu.itemArray())
        titles.push_back(row->isSeparator ? "-" : row->title);
    return titles;
}

std::vector<std::string> checkedTitles(const platform::Menu& menu) {
    std::vector<std::string> titles;
    for (const auto& row : menu.itemArray())
        if (row->state == 1)
            titles.push_back(row->title);
    return titles;
}

class EffectMenus : public EffectsTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(EffectMenus, OffShowsPlainHeadingUncheckedEnableAndGreysTheRest) {
    const auto& c = GetParam();
    for (const auto& [key, title] : c.storedChoices)
        store().setObject(platform::PlistValue(title), key);
    auto& submenu = build(c.builder);

    EXPECT_EQ(heading().title, c.heading);
    EXPECT_FALSE(heading().isBold());
    EXPECT_TRUE(heading().enabled);
    EXPECT_TRUE(heading().action.empty());
    EXPECT_FALSE(submenu.autoenablesItems());
    EXPECT_EQ(rowTitles(submenu), c.rows);
    for (const auto& row : submenu.itemArray()) {
        EXPECT_TRUE(row->keyEquivalent.empty());
        if (row->title == "Enable") {
            EXPECT_EQ(row->state, 0);
            EXPECT_EQ(row->action, c.toggleAction);
            EXPECT_TRUE(row->enabled);
        } else if (!row->isSeparator) {
            EXPECT_FALSE(row->enabled) << row->title;
        }
    }
    // The chosen rows stay checked while greyed.
    std::vector<std::string> expected;
    for (const auto& [key, title] : c.storedChoices)
        expected.push_back(title);
    EXPECT_EQ(checkedTitles(submenu), expected);
}

TEST_P(EffectMenus, OnShowsBoldHeadingCheckedEnableAndEnabledRows) {
    const auto& c = GetParam();
    for (const auto& [key, title] : c.storedChoices)
        store().setObject(platform::PlistValue(title), key);
    if (c.enabledKey) {
        store().setBool(true, c.enabledKey);
    } else {
        // The desktop cover starts off at every launch: switch it on through its row (it needs a
        // picture of the background to go on).
        server->backgroundImage = platform::testing::solidImage(2, 2, 0xff102030);
        choose(c.builder, "Enable");
    }
    auto& submenu = build(c.builder);

    ASSERT_TRUE(heading().attributedTitle.has_value());
    EXPECT_EQ(*heading().attributedTitle, (platform::AttributedTitle{c.heading, true, 14.0}));
    for (const auto& row : submenu.itemArray())
        if (!row->isSeparator) {
            EXPECT_TRUE(row->enabled) << row->title;
        }
    std::vector<std::string> expected{"Enable"};
    for (const auto& [key, title] : c.storedChoices)
        expected.push_back(title);
    EXPECT_EQ(checkedTitles(submenu), expected);
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectMenus, ::testing::ValuesIn(menuCases),
                         [](const auto& info) {
                             std::string name = info.param.heading;
                             std::erase(name, ' ');
                             return name;
                         });

TEST_F(EffectsTest, StoredTitlesOutsideTheListsCheckNoChoiceRow) {
    store().setBool(true, keys::TintScreenEnabled);
    store().setObject(platform::PlistValue("orange color"), keys::SelectedTintScreenColor);
    store().setObject(platform::PlistValue("40%"), keys::SelectedIntensity);
    auto& submenu = build(&AppDelegate::buildTintScreenMenu);
    EXPECT_EQ(checkedTitles(submenu), std::vector<std::string>{"Enable"});
}

} // namespace
} // namespace effects_tests
