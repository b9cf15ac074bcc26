#include "StoreFixture.h"

#include "settings/DVClearClipboardFormatting.h"
#include "settings/DVColor.h"
#include "settings/DVFocusMode.h"
#include "settings/DVHighlightMouseClicks.h"
#include "settings/DVPreventSleep.h"
#include "settings/DVTintScreen.h"
#include "settings/PreferenceKeys.h"

#include <functional>

using platform::Bytes;
using platform::Color;
using platform::Date;
using platform::PlistValue;

namespace {

enum class Kind { Bool, String, Data, Date };

struct KeyCase {
    const char* key;
    Kind kind;
    PlistValue wrongType;
};

const Color kOrange{252 / 255.0, 107 / 255.0, 10 / 255.0, 1};

// Every key of the store, with a value of another type for it.
const std::vector<KeyCase>& everyKey() {
    static const std::vector<KeyCase> table{
        {keys::StartMessageAlertSuppression, Kind::Bool, PlistValue("YES")},
        {keys::FocusTintAlertSuppression, Kind::Bool, PlistValue(std::uint64_t{1})},
        {keys::HideDesktopIconsAlertSuppression, Kind::Bool, PlistValue(1.0)},
        {keys::SIPStatusAlertSuppression, Kind::Bool, PlistValue("true")},
        {keys::LaunchAtLoginEnabled, Kind::Bool, PlistValue(Bytes{1})},
        {keys::FocusModeEnabled, Kind::Bool, PlistValue("1")},
        {keys::SelectedDimColor, Kind::String, PlistValue(true)},
        {keys::SelectedOpacity, Kind::String, PlistValue(std::uint64_t{50})},
        {keys::SelectedCustomDimColor, Kind::Data, PlistValue("White Color")},
        {keys::TintScreenEnabled, Kind::Bool, PlistValue(std::uint64_t{1})},
        {keys::SelectedTintScreenColor, Kind::String, PlistValue(Bytes{'R', 'e', 'd'})},
        {keys::SelectedIntensity, Kind::String, PlistValue(0.9)},
        {keys::SelectedCustomTintScreenColor, Kind::Data, PlistValue(true)},
        {keys::HideDesktopIconsEnabled, Kind::Bool, PlistValue(Date{1})},
        {keys::HighlightMouseClicksEnabled, Kind::Bool, PlistValue("on")},
        {keys::SelectedHighlightColor, Kind::String, PlistValue(platform::PlistArray{})},
        {keys::SelectedSize, Kind::String, PlistValue(std::uint64_t{7})},
        {keys::PreventSleepEnabled, Kind::Bool, PlistValue(platform::PlistDictionary{})},
        {keys::SelectedDuration, Kind::String, PlistValue(Date{0})},
        {keys::AutoClearClipboardFormattingEnabled, Kind::Bool, PlistValue("true")},
        {keys::ClipboardEnabled, Kind::Bool, PlistValue(std::uint64_t{1})},
        {keys::ClipboardContent, Kind::Data, PlistValue("history")},
        {keys::ClipboardBlacklistedApplications, Kind::Data, PlistValue(platform::PlistArray{})},
        {keys::KVUserApprovedFolderBookmarks, Kind::Data, PlistValue(std::uint64_t{0})},
        {keys::UninstalledApplications, Kind::Data, PlistValue(Date{5})},
        {keys::ReviewPromptNextDate, Kind::Date, PlistValue("2030-01-01")},
    };
    return table;
}

bool readsAsDefault(const platform::UserDefaults& store, const KeyCase& c) {
    switch (c.kind) {
    case Kind::Bool:
        return !store.boolForKey(c.key);
    case Kind::String:
        return !store.stringForKey(c.key);
    case Kind::Data:
        return !store.dataForKey(c.key) && !colorForKey(c.key);
    case Kind::Date:
        return !store.dateForKey(c.key);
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
    EXPECT_EQ(everyKey().size(), 26u);
    for (const auto& c : everyKey()) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(readsAsDefault(*defaults, c)) << "absent";
    }
    {
        SCOPED_TRACE("empty store");
        expectSettingsDefaults();
    }

    for (const auto& c : everyKey())
        defaults->setObject(c.wrongType, c.key);
    ASSERT_TRUE(defaults->lastWriteSucceeded());
    relaunch();
    for (const auto& c : everyKey()) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(readsAsDefault(*defaults, c)) << "wrong type";
        // The odd value stays stored: reading falls back, it does not clean up.
        ASSERT_TRUE(defaults->objectForKey(c.key));
        EXPECT_TRUE(*defaults->objectForKey(c.key) == c.wrongType);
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
