#include "settings/DVTintScreen.h"

#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "settings/ChoiceLists.h"
#include "settings/DVColor.h"
#include "settings/PreferenceKeys.h"
#include "settings/StoreAccess.h"

namespace {
// The process-wide instance is loaded once, right after it is made.
struct LoadedTintScreen {
    DVTintScreen settings;
    LoadedTintScreen() { settings.loadFromStore(); }
};
} // namespace

DVTintScreen& DVTintScreen::shared() {
    return platform::SharedInstance<LoadedTintScreen>::get().settings;
}

DVTintScreen::DVTintScreen()
    : selectedCustomTintScreenColor(DVColor::shared().colorNamed("Orange Color")),
      availableColors(choices::featureColors()), availableIntensities(choices::intensities()) {}

void DVTintScreen::loadFromStore() {
    const platform::UserDefaults& defaults = settings::store();
    if (auto value = defaults.stringForKey(keys::SelectedTintScreenColor))
        selectedTintScreenColor = *value;
    if (auto value = defaults.stringForKey(keys::SelectedIntensity))
        selectedIntensity = *value;
    if (auto color = colorForKey(keys::SelectedCustomTintScreenColor))
        selectedCustomTintScreenColor = *color;
    isTintScreenEnabled = defaults.boolForKey(keys::TintScreenEnabled);
}
