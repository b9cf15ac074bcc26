#include "settings/DVFocusMode.h"

#include "base/SharedInstance.h"
#include "settings/ChoiceLists.h"
#include "settings/PreferenceKeys.h"
#include "settings/Preferences.h"

DVFocusMode& DVFocusMode::shared() {
    return platform::SharedInstance<DVFocusMode>::get();
}

DVFocusMode::DVFocusMode()
    : availableColors(choices::featureColors()), availableOpacities(choices::opacities()) {
    loadFromStore();
}

void DVFocusMode::loadFromStore() {
    selectedDimColor = settings::stringPreference(keys::SelectedDimColor);
    selectedOpacity = settings::stringPreference(keys::SelectedOpacity);
    selectedCustomDimColor = settings::colorPreference(keys::SelectedCustomDimColor);
    isFocusModeEnabled = settings::boolPreference(keys::FocusModeEnabled);
}
