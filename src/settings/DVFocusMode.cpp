#include "settings/DVFocusMode.h"

#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "settings/ChoiceLists.h"
#include "settings/DVColor.h"
#include "settings/PreferenceKeys.h"
#include "settings/StoreAccess.h"

namespace {
// The process-wide instance is loaded once, right after it is made.
struct LoadedFocusMode {
    DVFocusMode settings;
    LoadedFocusMode() { settings.loadFromStore(); }
};
} // namespace

DVFocusMode& DVFocusMode::shared() {
    return platform::SharedInstance<LoadedFocusMode>::get().settings;
}

DVFocusMode::DVFocusMode()
    : availableColors(choices::featureColors()), availableOpacities(choices::opacities()) {}

void DVFocusMode::loadFromStore() {
    const platform::UserDefaults& defaults = settings::store();
    if (auto value = defaults.stringForKey(keys::SelectedDimColor))
        selectedDimColor = *value;
    if (auto value = defaults.stringForKey(keys::SelectedOpacity))
        selectedOpacity = *value;
    if (auto color = colorForKey(keys::SelectedCustomDimColor))
        selectedCustomDimColor = *color;
    isFocusModeEnabled = defaults.boolForKey(keys::FocusModeEnabled);
}
