#include "StoreFixture.h"

#include "settings/DVClearClipboardFormatting.h"
#include "settings/DVColor.h"
#include "settings/DVFocusMode.h"
#include "settings/DVHighlightMouseClicks.h"
#include "settings/DVPreventSleep.h"
#include "settings/DVTintScreen.h"
#include "settings/PreferenceKeys.h"
#include "settings/Preferences.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

using platform::Bytes;
using platform::Color;
using platform::Date;
using platform::PlistValue;

namespace {

using settings::PreferenceType;

const Color kOrange{252 / 255.0, 107 / 255.0, 10 / 255.0, 1};

// A value of another type for every key of the preference table.
const std::map<std::string, PlistValue>& wrongTypes() {
    static const std::map<std::string, PlistValue> table{
        {keys::StartMessageAlertSuppression, PlistValue("YES")},
        {keys::FocusTintAlertSuppression, PlistValue(std::uint64_t{1})},
        {keys::HideDesktopIconsAlertSuppression, PlistValue(1.0)},
        {keys::SIPStatusAlertSuppression, PlistValue("true")},
        {keys::LaunchAtLoginEnabled, PlistValue(Bytes{1})},
        {keys::FocusModeEnabled, PlistValue("1")},
        {keys::SelectedDimColor, PlistValue(true)},
        {keys::SelectedOpacity, PlistValue(std::uint64_t{50})},
        {keys::SelectedCustomDimColor, PlistValue("White Color")},
        {keys::TintScreenEnabled, PlistValue(std::uint64_t{1})},
        {keys::SelectedTintScreenColor, PlistValue(Bytes{'R', 'e', 'd'})},
        {keys::SelectedIntensity, PlistValue(0.9)},
        {keys::SelectedCustomTintScreenColor, PlistValue(true)},
        {keys::HideDesktopIconsEnabled, PlistValue(Date{1})},
        {keys::HighlightMouseClicksEnabled, PlistValue("on")},
        {keys::SelectedHighlightColor, PlistValue(platform::PlistArray{})},
        {keys::SelectedSize, PlistValue(std::uint64_t{7})},
        {keys::PreventSleepEnabled, PlistValue(platform::PlistDictionary{})},
        {keys::SelectedDuration, PlistValue(Date{0})},
        {keys::AutoClearClipboardFormattingEnabled, PlistValue("true")},
        {keys::ClipboardEnabled, PlistValue(std::uint64_t{1})},
        {keys::ClipboardContent, PlistValue("history")},
        {keys::ClipboardBlacklistedApplications, PlistValue(platform::PlistArray{})},
        {keys::KVUserApprovedFolderBookmarks, PlistValue(std::uint64_t{0})},
        {keys::UninstalledApplications, PlistValue(Date{5})},
        {keys::ReviewPromptNextDate, PlistValue("2030-01-01")},
    };
    return table;
}

const PlistValue& wrongTypeFor(const settings::Preference& preference) {
    static const PlistValue none;
    auto it = wrongTypes().find(preference.key);
    return it == wrongTypes().end() ? none : it->second;
}

// The store itself reads nothing for the key, and the table's reader gives the default.
bool readsAsDefault(const platform::UserDefaults& store, const settings::Preference& p) {
    switch (p.type) {
    case PreferenceType::Bool:
        return !store.boolForKey(p.key) && settings::boolPreference(p.key) == p.defaultBool;
    case PreferenceType::String:
        return !store.stringForKey(p.key) && settings::stringPreference(p.key) == p.defaultTitle;
    case PreferenceType::Color:
        return !colorForKey(p.key) &&
               settings::colorPreference(p.key) == DVColor::shared().colorNamed(p.defaultTitle);
    case PreferenceType::Data:
        return !store.dataForKey(p.key) && !colorForKey(p.key);
    case PreferenceType::Date:
        return !store.dateForKey(p.key);
    }
    return false;
}

// Every settings object, freshly made as the program makes them, shows the defaults.
void expectSettingsDefaults() {
    const DVFocusMode& focus = DVFocusMode::shared();
    EXPECT_FALSE(focus.isFocusModeEnabled);
    EXPECT_EQ(focus.selectedDimColor, "Black Color");
    EXPECT_EQ(focus.selectedOpacity, "80% Opacity");
    EXPECT_EQ(focus.selectedCustomDimColor, Color::black());

    const DVTintScreen& tint = DVTintScreen::shared();
    EXPECT_FALSE(tint.isTintScreenEnabled);
    EXPECT_EQ(tint.selectedTintScreenColor, "Orange Color");
    EXPECT_EQ(tint.selectedIntensity, "40% Intensity");
    EXPECT_EQ(tint.selectedCustomTintScreenColor, kOrange);

    DVHighlightMouseClicks highlight;
    EXPECT_FALSE(highlight.isHighlightMouseClicksEnabled);
    EXPECT_EQ(highlight.selectedHighlightColor, "Blue Color");
    EXPECT_EQ(highlight.selectedSize, "5");

    DVPreventSleep preventSleep;
    EXPECT_FALSE(preventSleep.isPreventSleepEnabled);
    EXPECT_EQ(preventSleep.selectedDuration, "15 Minutes");

    EXPECT_FALSE(DVClearClipboardFormatting::shared().isAutoClearClipboardFormattingEnabled);
}

} // namespace

class SettingsStore : public StoreFixture {};

TEST_F(SettingsStore, EveryKeyReadsItsDefaultWhenAbsentOrOfTheWrongType) {
    EXPECT_EQ(settings::preferences().size(), 26u);
    EXPECT_EQ(wrongTypes().size(), settings::preferences().size());
    for (const auto& c : settings::preferences()) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(readsAsDefault(*defaults, c)) << "absent";
    }
    {
        SCOPED_TRACE("empty store");
        expectSettingsDefaults();
    }

    for (const auto& c : settings::preferences())
        defaults->setObject(wrongTypeFor(c), c.key);
    ASSERT_TRUE(defaults->lastWriteSucceeded());
    relaunch();
    for (const auto& c : settings::preferences()) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(readsAsDefault(*defaults, c)) << "wrong type";
        // The odd value stays stored: reading falls back, it does not clean up.
        ASSERT_TRUE(defaults->objectForKey(c.key));
        EXPECT_TRUE(*defaults->objectForKey(c.key) == wrongTypeFor(c));
    }
    {
        SCOPED_TRACE("every key of the wrong type");
        expectSettingsDefaults();
    }
}

struct StoredSetting {
    const char* key;
    PlistValue value;
    std::function<bool()> loaded;
};

// Each value written under its key is what the settings object holds after a restart; titles
// outside the choice lists are kept as they are.
TEST_F(SettingsStore, StoredValuesComeBackAfterARestart) {
    const Color teal{0.0, 0.5, 0.5, 0.75};
    const Color violet{0.5, 0.0, 1.0, 1.0};
    const std::vector<StoredSetting> table{
        {keys::FocusModeEnabled, PlistValue(true),
         [] {
             return DVFocusMode::shared().isFocusModeEnabled;
         }},
        {keys::SelectedDimColor, PlistValue("Purple Color"),
         [] {
             return DVFocusMode::shared().selectedDimColor == "Purple Color";
         }},
        {keys::SelectedOpacity, PlistValue("30% Opacity"),
         [] {
             return DVFocusMode::shared().selectedOpacity == "30% Opacity";
         }},
        {keys::SelectedCustomDimColor, PlistValue(archiveColor(teal)),
         [teal] {
             return DVFocusMode::shared().selectedCustomDimColor == teal;
         }},
        {keys::TintScreenEnabled, PlistValue(true),
         [] {
             return DVTintScreen::shared().isTintScreenEnabled;
         }},
        {keys::SelectedTintScreenColor, PlistValue("Custom Color"),
         [] {
             return DVTintScreen::shared().selectedTintScreenColor == "Custom Color";
         }},
        {keys::SelectedIntensity, PlistValue("95% Intensity"),
         [] {
             return DVTintScreen::shared().selectedIntensity == "95% Intensity";
         }},
        {keys::SelectedCustomTintScreenColor, PlistValue(archiveColor(violet)),
         [violet] {
             return DVTintScreen::shared().selectedCustomTintScreenColor == violet;
         }},
        {keys::HighlightMouseClicksEnabled, PlistValue(true),
         [] {
             return DVHighlightMouseClicks().isHighlightMouseClicksEnabled;
         }},
        {keys::SelectedHighlightColor, PlistValue("Red Color"),
         [] {
             return DVHighlightMouseClicks().selectedHighlightColor == "Red Color";
         }},
        {keys::SelectedSize, PlistValue("10"),
         [] {
             return DVHighlightMouseClicks().selectedSize == "10";
         }},
        {keys::PreventSleepEnabled, PlistValue(true),
         [] {
             return DVPreventSleep().isPreventSleepEnabled;
         }},
        {keys::SelectedDuration, PlistValue("Indefinitely"),
         [] {
             return DVPreventSleep().selectedDuration == "Indefinitely";
         }},
        {keys::AutoClearClipboardFormattingEnabled, PlistValue(true),
         [] {
             return DVClearClipboardFormatting::shared().isAutoClearClipboardFormattingEnabled;
         }},
    };
    for (const auto& row : table)
        defaults->setObject(row.value, row.key);
    ASSERT_TRUE(defaults->lastWriteSucceeded());
    relaunch();
    for (const auto& row : table) {
        SCOPED_TRACE(row.key);
        EXPECT_TRUE(row.loaded());
    }
}

// A default the menus cannot show, or a colour default outside the catalogue, is a typo.
TEST(PreferenceTable, DefaultsAreChoicesTheMenusOffer) {
    std::set<std::string> seen;
    for (const auto& p : settings::preferences()) {
        SCOPED_TRACE(p.key);
        EXPECT_TRUE(seen.insert(p.key).second) << "listed twice";
        EXPECT_EQ(settings::preferenceForKey(p.key), &p);
        switch (p.type) {
        case PreferenceType::String:
            ASSERT_TRUE(p.defaultTitle && p.choices);
            EXPECT_NE(std::ranges::find(p.choices(), std::string(p.defaultTitle)),
                      p.choices().end());
            break;
        case PreferenceType::Color:
            ASSERT_TRUE(p.defaultTitle);
            EXPECT_TRUE(DVColor::shared().isCatalogueColor(p.defaultTitle));
            break;
        default:
            EXPECT_FALSE(p.defaultTitle);
            EXPECT_FALSE(p.defaultBool);
        }
    }
    EXPECT_FALSE(settings::preferenceForKey("NoSuchKey"));
}

TEST_F(SettingsStore, ProcessWideSettingsLoadOnceUntilReset) {
    DVTintScreen& first = DVTintScreen::shared();
    EXPECT_EQ(&first, &DVTintScreen::shared());
    defaults->setObject(PlistValue("Red Color"), keys::SelectedTintScreenColor);
    defaults->setBool(true, keys::AutoClearClipboardFormattingEnabled);
    // The instance made before the write is not reloaded behind the owner's back.
    EXPECT_EQ(DVTintScreen::shared().selectedTintScreenColor, "Orange Color");
    first.selectedIntensity = "90% Intensity";
    EXPECT_EQ(DVTintScreen::shared().selectedIntensity, "90% Intensity");

    platform::resetSharedInstancesForTesting();
    EXPECT_EQ(DVTintScreen::shared().selectedTintScreenColor, "Red Color");
    EXPECT_EQ(DVTintScreen::shared().selectedIntensity, "40% Intensity");
    EXPECT_TRUE(DVClearClipboardFormatting::shared().isAutoClearClipboardFormattingEnabled);
}

TEST_F(SettingsStore, HighlightFallsBackToItsDefaultsOnEveryLoad) {
    DVHighlightMouseClicks highlight;
    highlight.selectedHighlightColor = "Red Color";
    highlight.selectedSize = "9";
    highlight.loadFromStore();
    EXPECT_EQ(highlight.selectedHighlightColor, "Blue Color");
    EXPECT_EQ(highlight.selectedSize, "5");
    EXPECT_EQ(highlight.availableHighlightColors.size(), 7u);
    EXPECT_EQ(highlight.availableSizes.front(), "1");
    EXPECT_EQ(highlight.availableSizes.back(), "10");
}

TEST(SettingsWithoutStore, SettingsShowDefaultsWhenNoPlatformIsInstalled) {
    platform::resetSharedInstancesForTesting();
    platform::Platform::install(nullptr);
    expectSettingsDefaults();
    EXPECT_FALSE(colorForKey(keys::SelectedCustomDimColor));
    platform::resetSharedInstancesForTesting();
}
