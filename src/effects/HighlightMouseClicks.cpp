#include "app/AppDelegate.h"
#include "app/MenuRows.h"
#include "effects/DVRingView.h"
#include "effects/DesktopRefusal.h"
#include "effects/EffectSupport.h"
#include "effects/EffectTables.h"
#include "platform/Platform.h"
#include "platform/PointerMonitor.h"
#include "settings/PreferenceKeys.h"
#include "settings/StoreAccess.h"

void AppDelegate::applyHighlightMouseClicks() {
    if (!highlightMouseClicksModel.isHighlightMouseClicksEnabled)
        return;
    circularViewSize = ringSideForSize(highlightMouseClicksModel.selectedSize, circularViewSize);
    if (!mouseWindow) {
        if (auto size = effects::mainDisplaySize())
            mouseWindow = effects::makeOverlayWindow(*size, false);
        if (mouseWindow) {
            mouseWindow->setOpaque(false);
            mouseWindow->setBackgroundColor(platform::Color::clear());
            circularView = std::make_shared<DVRingView>();
            mouseWindow->addSubview(circularView);
            mouseWindow->setIgnoresMouseEvents(true);
            mouseWindow->setCollectionBehavior(platform::CanJoinAllSpaces);
            mouseWindow->setLevel(platform::ScreenSaverWindowLevel);
            mouseWindow->orderFrontRegardless();
        }
    }
    auto& pointer = platform::Platform::current().pointer;
    if (!eventHandlerObject) {
        // Where the platform moves the window with the pointer itself, a movement runs nothing
        // here; otherwise each movement places the ring again.
        if (mouseWindow)
            eventHandlerObject = pointer->addPointerFollower(*mouseWindow);
        if (!eventHandlerObject) {
            AppDelegate* delegate = this;
            eventHandlerObject =
                pointer->addGlobalMonitor(platform::PointerMovementMask, [delegate] {
                    if (AppDelegate::shared() == delegate)
                        delegate->updateRingPosition();
                });
        }
    }
    updateRingPosition();
}

void AppDelegate::updateRingPosition() {
    if (!highlightMouseClicksModel.isHighlightMouseClicksEnabled)
        return;
    if (mouseWindow) {
        mouseWindow->setLevel(platform::ScreenSaverWindowLevel);
        mouseWindow->orderFrontRegardless();
    }
    if (!circularView)
        return;
    circularView->ringColor = highlightMouseClicksModel.selectedHighlightColor;
    const platform::Point location = platform::Platform::current().pointer->mouseLocation();
    const double side = circularViewSize;
    circularView->setFrame(
        platform::Rect{{location.x - side / 2, location.y - side / 2}, {side, side}});
    circularView->setNeedsDisplay(true);
}

void AppDelegate::highlightMouseClicksEnabled(platform::MenuItem& sender) {
    if (sender.state != 1) {
        if (effects::refuseWhereImpossible(platform::DesktopTool::HighlightMouseCursor,
                                           "Highlight Mouse Cursor"))
            return;
        highlightMouseClicksModel.isHighlightMouseClicksEnabled = true;
        settings::storeBool(true, keys::HighlightMouseClicksEnabled);
        applyHighlightMouseClicks();
        return;
    }
    highlightMouseClicksModel.isHighlightMouseClicksEnabled = false;
    settings::storeBool(false, keys::HighlightMouseClicksEnabled);
    // Dropping the token removes the monitor, also when no window could be made.
    eventHandlerObject.reset();
    if (mouseWindow)
        mouseWindow->orderOut();
}

void AppDelegate::highlightColorClicked(platform::MenuItem& sender) {
    highlightMouseClicksModel.selectedHighlightColor = sender.title;
    settings::storeString(sender.title, keys::SelectedHighlightColor);
    applyHighlightMouseClicks();
}

void AppDelegate::sizeClicked(platform::MenuItem& sender) {
    highlightMouseClicksModel.selectedSize = sender.title;
    settings::storeString(sender.title, keys::SelectedSize);
    applyHighlightMouseClicks();
}

void AppDelegate::buildHighlightMouseClicksMenu(bool startup) {
    if (startup)
        effects::keepOffWhereImpossible(highlightMouseClicksModel.isHighlightMouseClicksEnabled,
                                        platform::DesktopTool::HighlightMouseCursor,
                                        keys::HighlightMouseClicksEnabled);
    const bool on = highlightMouseClicksModel.isHighlightMouseClicksEnabled;
    menurows::appendFeatureHeading(
        mainMenu, "Highlight Mouse Cursor", on, [this](platform::Menu& submenu) {
            const auto& model = highlightMouseClicksModel;
            menurows::addChoiceFeatureRows(
                submenu, "highlightMouseClicksEnabled:", model.isHighlightMouseClicksEnabled, "",
                {{model.availableHighlightColors,
                  "highlightColorClicked:", model.selectedHighlightColor},
                 {model.availableSizes, "sizeClicked:", model.selectedSize}});
        });
    if (startup)
        applyHighlightMouseClicks();
}
