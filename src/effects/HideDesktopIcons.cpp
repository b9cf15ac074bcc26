#include "app/AppDelegate.h"
#include "cleanup/DVDiskUtility.h"
#include "effects/EffectSupport.h"
#include "effects/FeatureMenus.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "settings/PreferenceKeys.h"
#include "ui/DVDialog.h"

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
    // A cover without a picture would blank the desktop: it stays hidden until one can be had.
    const auto picture = DVDiskUtility::shared().desktopPictureImage();
    if (!picture || picture->isNull()) {
        window.orderOut();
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
        if (!effects::storedBool(keys::HideDesktopIconsAlertSuppression))
            DVDialog::shared().showAlertWithSuppression(
                "", "OK", "Your Desktop Icons Will Be Hidden!",
                "Your mouse actions on the desktop will also be disabled for your security.",
                std::string("Do not show again"));
        hideDesktopIconsModel.isHideDesktopIconsEnabled = true;
        effects::storeBool(true, keys::HideDesktopIconsEnabled);
    } else {
        hideDesktopIconsModel.isHideDesktopIconsEnabled = false;
        effects::storeBool(false, keys::HideDesktopIconsEnabled);
    }
    applyHideDesktopIcons();
}

void AppDelegate::buildHideDesktopIconsMenu(bool startup) {
    const bool on = hideDesktopIconsModel.isHideDesktopIconsEnabled;
    auto& submenu = effects::appendFeatureHeading(mainMenu, "Hide Desktop Icons", on);
    effects::addEnableRow(submenu, "hideDesktopIconsEnabled:", on);
    if (startup)
        applyHideDesktopIcons();
}
