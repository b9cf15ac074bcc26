#pragma once

#include "app/AppDelegate.h"
#include "effects/EffectSupport.h"
#include "platform/Menu.h"
#include "settings/DVFocusMode.h"
#include "settings/DVTintScreen.h"
#include "settings/StoreAccess.h"

// The colour choice of each settings object that chooseFeatureColor serves.
inline std::string& selectedFeatureColor(DVTintScreen& settings) {
    return settings.selectedTintScreenColor;
}
inline std::string& selectedFeatureColor(DVFocusMode& settings) {
    return settings.selectedDimColor;
}

template <class Settings>
void AppDelegate::chooseFeatureColor(platform::MenuItem& sender, Settings& settings,
                                     const std::string& key, void (AppDelegate::*reapply)()) {
    selectedFeatureColor(settings) = sender.title;
    settings::storeString(sender.title, key);
    (this->*reapply)();
}
