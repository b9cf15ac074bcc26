#include "app/AppDelegate.h"
#include "app/MenuRows.h"
#include "effects/DesktopRefusal.h"
#include "effects/EffectSupport.h"
#include "effects/EffectTables.h"
#include "effects/FeatureColor.h"
#include "settings/DVFocusMode.h"
#include "settings/DVTintScreen.h"
#include "settings/PreferenceKeys.h"
#include "settings/StoreAccess.h"
#include "ui/DVDialog.h"

void AppDelegate::applyTintScreen() {
    if (!tintScreenModel.isTintScreenEnabled)
        return;
    if (!tintWindow) {
        if (auto size = effects::mainDisplaySize())
            tintWindow = effects::makeTintWindow(*size, false);
        if (tintWindow) {
            tintWindow->setLevel(platform::ScreenSaverWindowLevel);
            tintWindow->setCollectionBehavior(platform::CanJoinAllSpaces | platform::Stationary);
            tintWindow->setOpaque(false);
        }
    }
    const double tintAlpha = intensityAlpha(tintScreenModel.selectedIntensity);
    const auto color = effects::featureColor(
        tintScreenModel.selectedTintScreenColor, tintScreenModel.selectedCustomTintScreenColor,
        tintAlpha, platform::Color::black().withAlphaComponent(0.3));
    if (!tintWindow)
        return;
    tintWindow->setBackgroundColor(color);
    tintWindow->setIgnoresMouseEvents(true);
    if (tintScreenModel.isTintScreenEnabled)
        tintWindow->orderFrontRegardless();
}

void AppDelegate::tintScreenEnabled(platform::MenuItem& sender) {
    if (sender.state == 1) {
        tintScreenModel.isTintScreenEnabled = false;
        settings::storeBool(false, keys::TintScreenEnabled);
        if (tintWindow)
            tintWindow->orderOut();
        return;
    }
    if (effects::refuseWhereImpossible(platform::DesktopTool::TintScreen, "Tint Screen"))
        return;
    if (settings::storedBool(keys::FocusModeEnabled)) {
        // The re-stacking timer is left to idle; the next menu build stops it.
        focusModeModel.isFocusModeEnabled = false;
        settings::storeBool(false, keys::FocusModeEnabled);
        if (focusWindow)
            focusWindow->orderOut();
        if (!settings::storedBool(keys::FocusTintAlertSuppression))
            DVDialog::shared().showAlertWithSuppression(
                "", "OK", "Attempt to Activate Conflicting Features!",
                "Since Focus Mode and Tint Screen cannot exist simultaneously, we have "
                "automatically disabled Focus Mode.",
                std::string("Do not show again"));
    }
    tintScreenModel.isTintScreenEnabled = true;
    settings::storeBool(true, keys::TintScreenEnabled);
    applyTintScreen();
}

void AppDelegate::tintColorClicked(platform::MenuItem& sender) {
    chooseFeatureColor(sender, tintScreenModel, keys::SelectedTintScreenColor,
                       &AppDelegate::applyTintScreen);
}

void AppDelegate::intensityClicked(platform::MenuItem& sender) {
    tintScreenModel.selectedIntensity = sender.title;
    settings::storeString(sender.title, keys::SelectedIntensity);
    applyTintScreen();
}

void AppDelegate::buildTintScreenMenu(bool startup) {
    if (startup)
        effects::keepOffWhereImpossible(tintScreenModel.isTintScreenEnabled,
                                        platform::DesktopTool::TintScreen, keys::TintScreenEnabled);
    const bool on = tintScreenModel.isTintScreenEnabled;
    menurows::appendFeatureHeading(mainMenu, "Tint Screen", on, [this](platform::Menu& submenu) {
        const auto& model = tintScreenModel;
        menurows::addChoiceFeatureRows(
            submenu, "tintScreenEnabled:", model.isTintScreenEnabled,
            "displayTintScreenPreferences:",
            {{model.availableColors, "tintColorClicked:", model.selectedTintScreenColor},
             {model.availableIntensities, "intensityClicked:", model.selectedIntensity}});
    });
    if (startup)
        applyTintScreen();
}
