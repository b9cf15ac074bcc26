#include "settings/DVPreventSleep.h"

#include "settings/PreferenceKeys.h"
#include "settings/Preferences.h"

DVPreventSleep::DVPreventSleep() {
    loadFromStore();
}

void DVPreventSleep::loadFromStore() {
    isPreventSleepEnabled = settings::boolPreference(keys::PreventSleepEnabled);
    selectedDuration = settings::stringPreference(keys::SelectedDuration);
}
