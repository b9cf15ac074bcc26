#include "app/AppDelegate.h"
#include "effects/EffectSupport.h"
#include "effects/EffectTables.h"
#include "effects/FeatureColor.h"
#include "effects/FeatureMenus.h"
#include "platform/Platform.h"
#include "platform/Screens.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "settings/DVFocusMode.h"
#include "settings/DVTintScreen.h"
#include "settings/PreferenceKeys.h"
#include "ui/DVDialog.h"

#include <array>
#include <vector>

namespace {

using WindowList = std::vector<platform::WindowInfo>;

constexpr unsigned focusListOptions =
    platform::WindowListOptionOnScreenOnly | platform::WindowListExcludeDesktopElements;

// The list of the re-stacking step in progress. Every query of one step reads this one
// snapshot instead of asking the window server again; outside a step each query asks afresh.
const WindowList* stepWindowList = nullptr;

class StepSnapshot {
public:
    StepSnapshot() : previous_(stepWindowList) {
        list_ = fetchWindowList();
        stepWindowList = &list_;
    }
    ~StepSnapshot() { stepWindowList = previous_; }
    StepSnapshot(const StepSnapshot&) = delete;
    StepSnapshot& operator=(const StepSnapshot&) = delete;

    // A list that cannot be had counts as an empty one.
    static WindowList fetchWindowList() {
        auto& server = platform::Platform::current().windowServer;
        return server->windowList(focusListOptions).value_or(WindowList{});
    }

private:
    WindowList list_;
    const WindowList* previous_;
};

template <class Query> auto withWindowList(Query query) {
    if (stepWindowList)
        return query(*stepWindowList);
    const WindowList list = StepSnapshot::fetchWindowList();
    return query(list);
}

const platform::WindowInfo* entryWithNumber(const WindowList& list, long windowNumber) {
    for (const auto& entry : list)
        if (entry.number && *entry.number == windowNumber)
            return &entry;
    return nullptr;
}

bool isRegularApplication(pid_t pid) {
    auto& workspace = platform::Platform::current().workspace;
    return workspace->activationPolicyOfProcess(pid) == platform::ActivationPolicy::Regular;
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
    return withWindowList([](const WindowList& list) -> long {
        for (const auto& entry : list) {
            if (!entry.layer || *entry.layer != platform::NormalWindowLevel)
                continue;
            if (!entry.ownerPID || !isRegularApplication(*entry.ownerPID))
                continue;
            if (!entry.number)
                continue;
            return *entry.number;
        }
        return 0;
    });
}

pid_t AppDelegate::windowOwnerPID(long windowNumber) {
    return withWindowList([windowNumber](const WindowList& list) -> pid_t {
        const auto* entry = entryWithNumber(list, windowNumber);
        return entry && entry->ownerPID ? *entry->ownerPID : 0;
    });
}

std::string AppDelegate::windowName(long windowNumber) {
    return withWindowList([windowNumber](const WindowList& list) -> std::string {
        const auto* entry = entryWithNumber(list, windowNumber);
        return entry && entry->name ? *entry->name : std::string();
    });
}

bool AppDelegate::isFrontWindowCoveringScreen(long windowNumber) {
    auto& current = platform::Platform::current();
    // Without a main screen there is nothing to cover.
    const auto frame = current.screens->mainScreenFrame();
    if (!frame)
        return false;
    const double w = frame->size.width;
    const double h = frame->size.height;
    const std::array<platform::Point, 4> corners{platform::Point{1, 1}, platform::Point{w - 1, 1},
                                                 platform::Point{1, h - 1},
                                                 platform::Point{w - 1, h - 1}};
    std::array<pid_t, 4> owners{};
    for (std::size_t i = 0; i < corners.size(); ++i)
        owners[i] = windowOwnerPID(current.windowServer->windowNumberAtPoint(corners[i], 0));
    for (pid_t owner : owners)
        if (owner != owners[0])
            return false;
    return windowOwnerPID(windowNumber) == owners[0] && windowName(windowNumber).empty();
}

void AppDelegate::updateFocusWindowOrder() {
    if (!focusModeModel.isFocusModeEnabled)
        return;
    const StepSnapshot snapshot;
    const long front = frontmostWindowNumber();
    if (front != 0 && !isFrontWindowCoveringScreen(front)) {
        if (front == lastWindowNumber && windowName(front).empty())
            return;
        if (focusWindow) {
            focusWindow->orderBelow(front);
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
    }
    updateFocusWindowOrder();
}

void AppDelegate::focusModeEnabled(platform::MenuItem& sender) {
    if (sender.state == 1) {
        focusModeModel.isFocusModeEnabled = false;
        effects::storeBool(false, keys::FocusModeEnabled);
        if (focusWindow)
            focusWindow->orderOut();
        if (focusTimer)
            focusTimer->invalidate();
        focusTimer.reset();
        lastWindowNumber = 0;
        return;
    }
    if (effects::storedBool(keys::TintScreenEnabled)) {
        tintScreenModel.isTintScreenEnabled = false;
        effects::storeBool(false, keys::TintScreenEnabled);
        if (tintWindow)
            tintWindow->orderOut();
        if (!effects::storedBool(keys::FocusTintAlertSuppression))
            DVDialog::shared().showAlertWithSuppression(
                "", "OK", "Attempt to Activate Conflicting Features!",
                "Since Focus Mode and Tint Screen cannot exist simultaneously, we have "
                "automatically disabled Tint Screen.",
                std::string("Do not show again"));
    }
    lastWindowNumber = 0;
    focusModeModel.isFocusModeEnabled = true;
    effects::storeBool(true, keys::FocusModeEnabled);
    startRepeatingTimer(focusTimer, 0.5, &AppDelegate::updateFocusWindowOrder);
    applyFocusMode();
}

void AppDelegate::focusModeClicked(platform::MenuItem& sender) {
    chooseFeatureColor(sender, focusModeModel, keys::SelectedDimColor,
                       &AppDelegate::applyFocusMode);
}

void AppDelegate::opacityClicked(platform::MenuItem& sender) {
    focusModeModel.selectedOpacity = sender.title;
    effects::storeString(sender.title, keys::SelectedOpacity);
    applyFocusMode();
}

void AppDelegate::buildFocusModeMenu(bool startup) {
    const bool on = focusModeModel.isFocusModeEnabled;
    auto& submenu = effects::appendFeatureHeading(mainMenu, "Focus Mode", on);
    effects::addEnableRow(submenu, "focusModeEnabled:", on);
    if (on) {
        if (startup)
            startRepeatingTimer(focusTimer, 0.5, &AppDelegate::updateFocusWindowOrder);
    } else {
        if (focusTimer)
            focusTimer->invalidate();
        focusTimer.reset();
    }
    effects::addSeparator(submenu);
    submenu.addItem(platform::MenuItem("Preferences", "displayFocusModePreferences:"));
    effects::addSeparator(submenu);
    effects::addChoiceRows(submenu, focusModeModel.availableColors,
                           "focusModeClicked:", focusModeModel.selectedDimColor);
    effects::addSeparator(submenu);
    effects::addChoiceRows(submenu, focusModeModel.availableOpacities,
                           "opacityClicked:", focusModeModel.selectedOpacity);
    if (!on)
        effects::disableRowsExceptEnable(submenu);
    applyFocusMode();
}
