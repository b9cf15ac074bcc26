#include "app/AppDelegate.h"
#include "app/MenuRows.h"
#include "cleanup/DVDiskUtility.h"
#include "effects/DesktopRefusal.h"
#include "effects/EffectSupport.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "settings/PreferenceKeys.h"
#include "settings/StoreAccess.h"
#include "ui/DVDialog.h"

namespace {

// A cover without a picture would blank the desktop: the feature goes off, is stored as off,
// and the user hears why.
void switchOffHideDesktopIconsWithoutPicture(AppDelegate& app) {
    app.hideDesktopIconsModel.isHideDesktopIconsEnabled = false;
    settings::storeBool(false, keys::HideDesktopIconsEnabled);
    if (app.hideDesktopIconsWindow)
        app.hideDesktopIconsWindow->orderOut();
    DVDialog::shared().showAlert("", "OK", "Desktop Icons Cannot Be Hidden",
                                 "No picture of the desktop background can be had on this "
                                 "desktop, and covering the icons without one would blank the "
                                 "whole desktop. Hide Desktop Icons stays off.");
}

bool hasDesktopPicture() {
    const auto picture = DVDiskUtility::shared().desktopPictureImage();
    return picture && !picture->isNull();
}

} // namespace

void AppDelegate::applyHideDesktopIcons() {
    if (!hideDesktopIconsModel.isHideDesktopIconsEnabled) {
        if (hideDesktopIconsWindow)
            hideDesktopIconsWindow->orderOut();
        return;
    }
    const auto size = effects::mainDisplaySize();
    if (!size) {
        if (hideDesktopIconsWindow)
            hideDesktopIconsWindow->orderOut();
        return;
    }
    auto& current = platform::Platform::current();
    if (!hideDesktopIconsWindow) {
        hideDesktopIconsWindow = effects::makeOverlayWindow(*size, true);
        if (!hideDesktopIconsWindow)
            return;
        if (!spaceChangeObserver) {
            AppDelegate* delegate = this;
            spaceChangeObserver = current.workspace->addActiveSpaceDidChangeObserver([delegate] {
                if (AppDelegate::shared() == delegate)
                    delegate->spaceChanged();
            });
        }
    }
    auto& window = *hideDesktopIconsWindow;
    window.setLevel(current.windowServer->desktopIconWindowLevel() + 1);
    window.setCollectionBehavior(platform::CanJoinAllSpaces | platform::Stationary);
    const auto picture = DVDiskUtility::shared().desktopPictureImage();
    if (!picture || picture->isNull()) {
        switchOffHideDesktopIconsWithoutPicture(*this);
        return;
    }
    window.orderFrontRegardless();
    window.setStyleMask(0);
    window.setFrame(platform::Rect{{0, 0}, *size}, true);
    window.setContentsImage(*picture);
}

void AppDelegate::spaceChanged() {
    applyHideDesktopIcons();
}

void AppDelegate::hideDesktopIconsEnabled(platform::MenuItem& sender) {
    if (sender.state != 1) {
        if (effects::refuseWhereImpossible(platform::DesktopTool::HideDesktopIcons,
                                           "Hide Desktop Icons"))
            return;
        // Told before the warning: there would be nothing to warn of.
        if (!hasDesktopPicture()) {
            switchOffHideDesktopIconsWithoutPicture(*this);
            return;
        }
        if (!settings::storedBool(keys::HideDesktopIconsAlertSuppression))
            DVDialog::shared().showAlertWithSuppression(
                "", "OK", "Your Desktop Icons Will Be Hidden!",
                "Your mouse actions on the desktop will also be disabled for your security.",
                std::string("Do not show again"));
        hideDesktopIconsModel.isHideDesktopIconsEnabled = true;
        settings::storeBool(true, keys::HideDesktopIconsEnabled);
    } else {
        hideDesktopIconsModel.isHideDesktopIconsEnabled = false;
        settings::storeBool(false, keys::HideDesktopIconsEnabled);
    }
    applyHideDesktopIcons();
}

void AppDelegate::buildHideDesktopIconsMenu(bool startup) {
    if (startup)
        effects::keepOffWhereImpossible(hideDesktopIconsModel.isHideDesktopIconsEnabled,
                                        platform::DesktopTool::HideDesktopIcons,
                                        keys::HideDesktopIconsEnabled);
    const bool on = hideDesktopIconsModel.isHideDesktopIconsEnabled;
    menurows::appendFeatureHeading(
        mainMenu, "Hide Desktop Icons", on, [this](platform::Menu& submenu) {
            menurows::addEnableRow(submenu, "hideDesktopIconsEnabled:",
                                  hideDesktopIconsModel.isHideDesktopIconsEnabled);
        });
    if (startup)
        applyHideDesktopIcons();
}
