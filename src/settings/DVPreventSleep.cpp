#include "settings/DVPreventSleep.h"

#include "platform/UserDefaults.h"
#include "settings/PreferenceKeys.h"
#include "settings/StoreAccess.h"

DVPreventSleep::DVPreventSleep() {
    loadFromStore();
}

void DVPreventSleep::loadFromStore() {
    const platform::UserDefaults& defaults = settings::store();
    isPreventSleepEnabled = defaults.boolForKey(keys::PreventSleepEnabled);
    if (auto value = defaults.stringForKey(keys::SelectedDuration))
        selectedDuration = *value;
}
