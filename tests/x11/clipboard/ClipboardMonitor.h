#pragma once

// What the tests of the program's clipboard monitor share: a window in front that no
// application entry describes, the history switched on from the menu, the history as stored.

#include "app/AppDelegate.h"
#include "platform/UserDefaults.h"
#include "settings/PreferenceKeys.h"
#include "support/TestPlatform.h"

#include <string>
#include <vector>

namespace clip {

// Any window in front counts as an application no entry describes.
inline void frontIsAnUnknownApplication(testing_support::TestPlatform& t) {
    platform::RunningApplication front;
    front.processIdentifier = 1;
    t.workspace.applications = {front};
    t.workspace.frontmostIndex = 0;
}

// Builds the status menu and turns the history on with the "Enable" row of "Clipboard".
inline void enableFromTheMenu(AppDelegate& delegate) {
    delegate.buildStatusMenu(false);
    auto& menu = *delegate.mainMenu->itemWithTitle("Clipboard")->submenu;
    delegate.performAction(*menu.itemWithTitle("Enable"));
}

// The history as the preferences file holds it; empty when there is none or it does not read.
inline std::vector<std::string> storedHistory(const testing_support::TestPlatform& t) {
    platform::UserDefaults file(t.preferencesFile());
    const auto data = file.dataForKey(keys::ClipboardContent);
    const auto value = data ? platform::plist::decode(*data) : std::nullopt;
    return value ? DVClipboard::decodeHistory(*value).value_or(std::vector<std::string>{})
                 : std::vector<std::string>{};
}

} // namespace clip
