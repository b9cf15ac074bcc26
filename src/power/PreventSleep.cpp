#include "app/AppDelegate.h"
#include "app/MenuRows.h"
#include "base/Url.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/PowerAssertions.h"
#include "platform/Timers.h"
#include "platform/Workspace.h"
#include "power/PreventSleepDurations.h"
#include "settings/ChoiceLists.h"
#include "settings/PreferenceKeys.h"
#include "settings/StoreAccess.h"
#include "ui/DVDialog.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* assertionType = "NoDisplaySleepAssertion";
constexpr int assertionLevelOn = 255;
constexpr const char* assertionName = "Prevent Sleep";

platform::PowerAssertions& powerAssertions() {
    return *platform::Platform::current().powerAssertions;
}

platform::Date now() {
    return platform::Platform::current().clock->now();
}

} // namespace

void AppDelegate::resetPreventSleepCounter() {
    preventSleepCounter =
        power::counterForDuration(power::effectiveDuration(preventSleepModel.selectedDuration));
}

void AppDelegate::startSleepTimer() {
    startRepeatingTimer(sleepTimer, 1.0, &AppDelegate::resetSleepWithTimer);
}

void AppDelegate::stopSleepTimer() {
    if (sleepTimer)
        sleepTimer->invalidate();
    sleepTimer.reset();
}

void AppDelegate::switchPreventSleepOff() {
    stopSleepTimer();
    preventSleepModel.isPreventSleepEnabled = false;
    settings::storeBool(false, keys::PreventSleepEnabled);
}

void AppDelegate::resetSleepWithTimer() {
    auto& assertions = powerAssertions();
    if (auto id = assertions.createAssertion(assertionType, assertionLevelOn, assertionName))
        assertions.releaseAssertion(*id);
    const std::string& duration = power::effectiveDuration(preventSleepModel.selectedDuration);
    if (duration != power::Indefinitely)
        --preventSleepCounter;
    if (preventSleepCounter == 0)
        switchPreventSleepOff();
}

void AppDelegate::preventSleepEnabled(platform::MenuItem& sender) {
    if (sender.state == 1) {
        switchPreventSleepOff();
        return;
    }
    // Switched on with nothing to keep the display awake, it would only count down.
    if (!powerAssertions().isAvailable()) {
        DVDialog::shared().showAlert(
            "", "OK", "Prevent Sleep is not available",
            "Neither the desktop's screen saver service nor the display server can be asked to "
            "keep the display awake here.");
        return;
    }
    preventSleepModel.isPreventSleepEnabled = true;
    settings::storeBool(true, keys::PreventSleepEnabled);
    resetPreventSleepCounter();
    startSleepTimer();
}

void AppDelegate::preventSleepClicked(platform::MenuItem& sender) {
    if (sender.title == power::effectiveDuration(preventSleepModel.selectedDuration))
        return;
    preventSleepModel.selectedDuration = sender.title;
    settings::storeString(sender.title, keys::SelectedDuration);
    resetPreventSleepCounter();
    startSleepTimer();
}

void AppDelegate::startScreenSaver(platform::MenuItem&) {
    auto& platform = platform::Platform::current();
    if (const auto& saver = platform.locations.screenSaverApplication) {
        const std::string path = platform.locations.resolve(*saver, {});
        platform.workspace->openURL(platform::Url::fileURLWithPath(path, true).absoluteString());
        return;
    }
    powerAssertions().startScreenSaver();
}

void AppDelegate::onSleepNote() {
    if (!preventSleepModel.isPreventSleepEnabled ||
        power::effectiveDuration(preventSleepModel.selectedDuration) == power::Indefinitely)
        return;
    stopSleepTimer();
    resignDate = now();
}

void AppDelegate::onWakeNote() {
    if (!resignDate)
        return;
    if (!preventSleepModel.isPreventSleepEnabled ||
        power::effectiveDuration(preventSleepModel.selectedDuration) == power::Indefinitely)
        return;
    // A clock set back while asleep gives no time back.
    const double slept = std::max(0.0, now().timeIntervalSince(*resignDate));
    preventSleepCounter -= static_cast<std::int64_t>(std::trunc(slept));
    if (preventSleepCounter < 1) {
        switchPreventSleepOff();
    } else {
        // One timer only, even if something started one while the computer slept.
        stopSleepTimer();
        startSleepTimer();
    }
    resignDate.reset();
}

void AppDelegate::buildPreventSleepMenu(bool startup) {
    bool on = preventSleepModel.isPreventSleepEnabled;
    // A stored switch-on that nothing here can honour stays off for this run.
    if (on && startup && !powerAssertions().isAvailable()) {
        preventSleepModel.isPreventSleepEnabled = false;
        on = false;
    }
    platform::MenuItem& heading = menurows::appendFeatureHeading(
        mainMenu, "Prevent Sleep", false, [this](platform::Menu& submenu) {
            const bool on = preventSleepModel.isPreventSleepEnabled;
            menurows::addEnableRow(submenu, "preventSleepEnabled:", on);
            menurows::addSeparator(submenu);
            submenu.addItem(platform::MenuItem("Start Screen Saver", "startScreenSaver:"));
            menurows::addSeparator(submenu);
            menurows::addChoiceRows(submenu, choices::durations(), "preventSleepClicked:",
                                   power::effectiveDuration(preventSleepModel.selectedDuration));
            if (!on)
                for (const auto& row : submenu.itemArray())
                    if (row->title != "Enable" && row->title != "Start Screen Saver")
                        row->enabled = false;
        });
    if (!on)
        return;
    const std::string& duration = power::effectiveDuration(preventSleepModel.selectedDuration);
    if (startup) {
        resetPreventSleepCounter();
        startSleepTimer();
    }
    heading.attributedTitle = platform::AttributedTitle{
        power::activeHeadingTitle(duration, preventSleepCounter), true, 14.0};
}
