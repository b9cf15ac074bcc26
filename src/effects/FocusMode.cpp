#include "app/AppDelegate.h"
#include "app/MenuRows.h"
#include "effects/DesktopRefusal.h"
#include "effects/EffectSupport.h"
#include "effects/EffectTables.h"
#include "effects/FeatureColor.h"
#include "platform/Platform.h"
#include "platform/Screens.h"
#include "platform/Timers.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "settings/DVFocusMode.h"
#include "settings/DVTintScreen.h"
#include "settings/PreferenceKeys.h"
#include "settings/StoreAccess.h"
#include "ui/DVDialog.h"

#include <array>
#include <vector>

namespace {

using WindowList = std::vector<platform::WindowInfo>;

constexpr unsigned focusListOptions =
    platform::WindowListOptionOnScreenOnly | platform::WindowListExcludeDesktopElements;

std::shared_ptr<const platform::WindowSnapshot> readWindows() {
    return platform::Platform::current().windowServer->snapshot(focusListOptions);
}

// A list that cannot be had counts as an empty one.
const WindowList& listOf(const platform::WindowSnapshot& windows) {
    static const WindowList empty;
    return windows.windowList() ? *windows.windowList() : empty;
}

const platform::WindowInfo* entryWithNumber(const platform::WindowSnapshot& windows,
                                            long windowNumber) {
    for (const auto& entry : listOf(windows))
        if (entry.number && *entry.number == windowNumber)
            return &entry;
    return nullptr;
}

bool isRegularApplication(pid_t pid, const platform::WindowSnapshot& windows) {
    auto& workspace = platform::Platform::current().workspace;
    return workspace->activationPolicyOfProcess(pid, windows) ==
           platform::ActivationPolicy::Regular;
}

// The re-stacking step runs at every change the window server tells of; where it tells of none,
// on the half-second timer.
void startFocusUpdates(AppDelegate& app) {
    AppDelegate* self = &app;
    app.focusChangesTold = platform::Platform::current().windowServer->setChangeHandler([self] {
        if (AppDelegate::shared() == self)
            self->updateFocusWindowOrder();
    });
    if (!app.focusChangesTold)
        app.startRepeatingTimer(app.focusTimer, 0.5, &AppDelegate::updateFocusWindowOrder);
}

void stopFocusUpdates(AppDelegate& app) {
    if (app.focusChangesTold)
        platform::Platform::current().windowServer->setChangeHandler({});
    app.focusChangesTold = false;
    if (app.focusTimer)
        app.focusTimer->invalidate();
    app.focusTimer.reset();
}

// Focus mode that cannot dim this desktop must not look on while doing nothing: it goes off,
// is stored as off, and the user hears why.
void switchOffFocusModeThatCannotShow(AppDelegate& app) {
    app.focusModeModel.isFocusModeEnabled = false;
    settings::storeBool(false, keys::FocusModeEnabled);
    app.focusWindow->orderOut();
    stopFocusUpdates(app);
    app.lastWindowNumber = 0;
    DVDialog::shared().showAlert("", "OK", "Focus Mode Cannot Dim This Desktop",
                                 "Dimming the screen around the front window needs a compositing "
                                 "manager, and none is running on this desktop. Focus Mode stays "
                                 "off; switch it on again once one runs.");
}

} // namespace

void AppDelegate::startRepeatingTimer(std::shared_ptr<platform::Timer>& field, double interval,
                                      void (AppDelegate::*operation)()) {
    if (field && field->isValid())
        return;
    auto& timers = platform::Platform::current().timers;
    // The block refers to the delegate without owning it, and does nothing once it is gone.
    AppDelegate* delegate = this;
    field = timers->scheduledRepeatingTimer(interval, [delegate, operation] {
        if (AppDelegate::shared() == delegate)
            (delegate->*operation)();
    });
}

long AppDelegate::frontmostWindowNumber() {
    return frontmostWindowNumber(*readWindows());
}

pid_t AppDelegate::windowOwnerPID(long windowNumber) {
    return windowOwnerPID(windowNumber, *readWindows());
}

std::string AppDelegate::windowName(long windowNumber) {
    return windowName(windowNumber, *readWindows());
}

bool AppDelegate::isFrontWindowCoveringScreen(long windowNumber) {
    return isFrontWindowCoveringScreen(windowNumber, *readWindows());
}

long AppDelegate::frontmostWindowNumber(const platform::WindowSnapshot& windows) {
    for (const auto& entry : listOf(windows)) {
        if (!entry.layer || *entry.layer != platform::NormalWindowLevel)
            continue;
        if (!entry.ownerPID || !isRegularApplication(*entry.ownerPID, windows))
            continue;
        if (!entry.number)
            continue;
        return *entry.number;
    }
    return 0;
}

pid_t AppDelegate::windowOwnerPID(long windowNumber, const platform::WindowSnapshot& windows) {
    const auto* entry = entryWithNumber(windows, windowNumber);
    return entry && entry->ownerPID ? *entry->ownerPID : 0;
}

std::string AppDelegate::windowName(long windowNumber, const platform::WindowSnapshot& windows) {
    const auto* entry = entryWithNumber(windows, windowNumber);
    return entry && entry->name ? *entry->name : std::string();
}

bool AppDelegate::isFrontWindowCoveringScreen(long windowNumber,
                                              const platform::WindowSnapshot& windows) {
    auto& current = platform::Platform::current();
    // Without a main screen there is nothing to cover.
    const auto frame = current.screens->mainScreenFrame();
    if (!frame)
        return false;
    const double w = frame->size.width;
    const double h = frame->size.height;
    const std::vector<platform::Point> corners{platform::Point{1, 1}, platform::Point{w - 1, 1},
                                               platform::Point{1, h - 1},
                                               platform::Point{w - 1, h - 1}};
    const std::vector<long> atCorners = windows.windowNumbersAtPoints(corners);
    std::array<pid_t, 4> owners{};
    for (std::size_t i = 0; i < owners.size(); ++i)
        owners[i] = windowOwnerPID(atCorners[i], windows);
    for (pid_t owner : owners)
        if (owner != owners[0])
            return false;
    return windowOwnerPID(windowNumber, windows) == owners[0] &&
           windowName(windowNumber, windows).empty();
}

void AppDelegate::updateFocusWindowOrder() {
    if (!focusModeModel.isFocusModeEnabled)
        return;
    const auto windows = readWindows();
    const long front = frontmostWindowNumber(*windows);
    if (front != 0 && !isFrontWindowCoveringScreen(front, *windows)) {
        if (front == lastWindowNumber && windowName(front, *windows).empty())
            return;
        if (focusWindow) {
            focusWindow->orderBelowListed(front, *windows);
            lastWindowNumber = front;
        }
        return;
    }
    if (focusWindow)
        focusWindow->orderOut();
    lastWindowNumber = front;
}

void AppDelegate::applyFocusMode() {
    if (!focusModeModel.isFocusModeEnabled)
        return;
    if (!focusWindow) {
        if (auto size = effects::mainDisplaySize())
            focusWindow = effects::makeOverlayWindow(*size, true);
        if (focusWindow) {
            focusWindow->setOpaque(false);
            focusWindow->setCollectionBehavior(platform::MoveToActiveSpace | platform::Transient);
        }
    }
    const double previousAlpha = alpha;
    alpha = opacityAlpha(focusModeModel.selectedOpacity, alpha);
    const auto color = effects::featureColor(
        focusModeModel.selectedDimColor, focusModeModel.selectedCustomDimColor, alpha,
        platform::Color::black().withAlphaComponent(previousAlpha));
    if (focusWindow) {
        focusWindow->setBackgroundColor(color);
        focusWindow->setIgnoresMouseEvents(true);
        if (!focusWindow->canShow()) {
            switchOffFocusModeThatCannotShow(*this);
            return;
        }
    }
    updateFocusWindowOrder();
}

void AppDelegate::focusModeEnabled(platform::MenuItem& sender) {
    if (sender.state == 1) {
        focusModeModel.isFocusModeEnabled = false;
        settings::storeBool(false, keys::FocusModeEnabled);
        if (focusWindow)
            focusWindow->orderOut();
        stopFocusUpdates(*this);
        lastWindowNumber = 0;
        return;
    }
    if (effects::refuseWhereImpossible(platform::DesktopTool::FocusMode, "Focus Mode"))
        return;
    if (settings::storedBool(keys::TintScreenEnabled)) {
        tintScreenModel.isTintScreenEnabled = false;
        settings::storeBool(false, keys::TintScreenEnabled);
        if (tintWindow)
            tintWindow->orderOut();
        if (!settings::storedBool(keys::FocusTintAlertSuppression))
            DVDialog::shared().showAlertWithSuppression(
                "", "OK", "Attempt to Activate Conflicting Features!",
                "Since Focus Mode and Tint Screen cannot exist simultaneously, we have "
                "automatically disabled Tint Screen.",
                std::string("Do not show again"));
    }
    lastWindowNumber = 0;
    focusModeModel.isFocusModeEnabled = true;
    settings::storeBool(true, keys::FocusModeEnabled);
    startFocusUpdates(*this);
    applyFocusMode();
}

void AppDelegate::focusModeClicked(platform::MenuItem& sender) {
    chooseFeatureColor(sender, focusModeModel, keys::SelectedDimColor,
                       &AppDelegate::applyFocusMode);
}

void AppDelegate::opacityClicked(platform::MenuItem& sender) {
    focusModeModel.selectedOpacity = sender.title;
    settings::storeString(sender.title, keys::SelectedOpacity);
    applyFocusMode();
}

void AppDelegate::buildFocusModeMenu(bool startup) {
    if (startup)
        effects::keepOffWhereImpossible(focusModeModel.isFocusModeEnabled,
                                        platform::DesktopTool::FocusMode, keys::FocusModeEnabled);
    const bool on = focusModeModel.isFocusModeEnabled;
    menurows::appendFeatureHeading(mainMenu, "Focus Mode", on, [this](platform::Menu& submenu) {
        const auto& model = focusModeModel;
        menurows::addChoiceFeatureRows(
            submenu, "focusModeEnabled:", model.isFocusModeEnabled, "displayFocusModePreferences:",
            {{model.availableColors, "focusModeClicked:", model.selectedDimColor},
             {model.availableOpacities, "opacityClicked:", model.selectedOpacity}});
    });
    if (on) {
        if (startup)
            startFocusUpdates(*this);
    } else {
        stopFocusUpdates(*this);
    }
    applyFocusMode();
}
