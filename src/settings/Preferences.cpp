#include "settings/Preferences.h"

#include "platform/UserDefaults.h"
#include "settings/ChoiceLists.h"
#include "settings/DVColor.h"
#include "settings/PreferenceKeys.h"
#include "settings/StoreAccess.h"

#include <array>

namespace settings {

namespace {

using T = PreferenceType;

const std::array<Preference, 26> kPreferences{{
    {keys::StartMessageAlertSuppression, T::Bool},
    {keys::FocusTintAlertSuppression, T::Bool},
    {keys::HideDesktopIconsAlertSuppression, T::Bool},
    {keys::SIPStatusAlertSuppression, T::Bool},
    {keys::LaunchAtLoginEnabled, T::Bool},
    {keys::FocusModeEnabled, T::Bool},
    {keys::SelectedDimColor, T::String, false, "Black Color", choices::featureColors},
    {keys::SelectedOpacity, T::String, false, "80% Opacity", choices::opacities},
    {keys::SelectedCustomDimColor, T::Color, false, "Black Color"},
    {keys::TintScreenEnabled, T::Bool},
    {keys::SelectedTintScreenColor, T::String, false, "Orange Color", choices::featureColors},
    {keys::SelectedIntensity, T::String, false, "40% Intensity", choices::intensities},
    {keys::SelectedCustomTintScreenColor, T::Color, false, "Orange Color"},
    {keys::HideDesktopIconsEnabled, T::Bool},
    {keys::HighlightMouseClicksEnabled, T::Bool},
    {keys::SelectedHighlightColor, T::String, false, "Blue Color", choices::highlightColors},
    {keys::SelectedSize, T::String, false, "5", choices::highlightSizes},
    {keys::PreventSleepEnabled, T::Bool},
    {keys::SelectedDuration, T::String, false, "15 Minutes", choices::durations},
    {keys::AutoClearClipboardFormattingEnabled, T::Bool},
    {keys::ClipboardEnabled, T::Bool},
    {keys::ClipboardContent, T::Data},
    {keys::ClipboardBlacklistedApplications, T::Data},
    {keys::KVUserApprovedFolderBookmarks, T::Data},
    {keys::UninstalledApplications, T::Data},
    {keys::ReviewPromptNextDate, T::Date},
}};

const Preference& row(const char* key) {
    static const Preference unknown{"", T::Data};
    const Preference* found = preferenceForKey(key);
    return found ? *found : unknown;
}

std::string titleOf(const Preference& preference) {
    return preference.defaultTitle ? preference.defaultTitle : "";
}

} // namespace

std::span<const Preference> preferences() {
    return kPreferences;
}

const Preference* preferenceForKey(std::string_view key) {
    for (const Preference& preference : kPreferences)
        if (key == preference.key)
            return &preference;
    return nullptr;
}

bool boolPreference(const char* key) {
    const auto value = store().objectForKey(key);
    const bool* stored = value ? value->asBool() : nullptr;
    return stored ? *stored : row(key).defaultBool;
}

std::string stringPreference(const char* key) {
    return store().stringForKey(key).value_or(titleOf(row(key)));
}

platform::Color colorPreference(const char* key) {
    if (auto color = colorForKey(key))
        return *color;
    return DVColor::shared().colorNamed(titleOf(row(key)));
}

} // namespace settings
