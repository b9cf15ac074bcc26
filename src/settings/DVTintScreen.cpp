#include "settings/DVTintScreen.h"

#include "base/SharedInstance.h"
#include "settings/ChoiceLists.h"
#include "settings/PreferenceKeys.h"
#include "settings/Preferences.h"

DVTintScreen& DVTintScreen::shared() {
    return platform::SharedInstance<DVTintScreen>::get();
}

DVTintScreen::DVTintScreen()
    : availableColors(choices::featureColors()), availableIntensities(choices::intensities()) {
    loadFromStore();
}

void DVTintScreen::loadFromStore() {
    selectedTintScreenColor = settings::stringPreference(keys::SelectedTintScreenColor);
    selectedIntensity = settings::stringPreference(keys::SelectedIntensity);
    selectedCustomTintScreenColor = settings::colorPreference(keys::SelectedCustomTintScreenColor);
    isTintScreenEnabled = settings::boolPreference(keys::TintScreenEnabled);
}
