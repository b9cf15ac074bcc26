#include "app/AppDelegate.h"
#include "platform/Menu.h"

#include "platform/Application.h"
#include "platform/Platform.h"

#include <functional>
#include <map>
#include <string>

namespace {

using Handler = std::function<void(AppDelegate&, platform::MenuItem&)>;

// Every menu action the program answers, by its action name.
const std::map<std::string, Handler>& actionTable() {
    static const std::map<std::string, Handler> table = {
        {"terminate:",
         [](AppDelegate&, platform::MenuItem&) {
             platform::Platform::current().application->terminate();
         }},
        {"tintScreenEnabled:", &AppDelegate::tintScreenEnabled},
        {"tintColorClicked:", &AppDelegate::tintColorClicked},
        {"intensityClicked:", &AppDelegate::intensityClicked},
        {"focusModeEnabled:", &AppDelegate::focusModeEnabled},
        {"focusModeClicked:", &AppDelegate::focusModeClicked},
        {"opacityClicked:", &AppDelegate::opacityClicked},
        {"hideDesktopIconsEnabled:", &AppDelegate::hideDesktopIconsEnabled},
        {"highlightMouseClicksEnabled:", &AppDelegate::highlightMouseClicksEnabled},
        {"highlightColorClicked:", &AppDelegate::highlightColorClicked},
        {"sizeClicked:", &AppDelegate::sizeClicked},
        {"displayPreferences:", &AppDelegate::displayPreferences},
        {"displayFocusModePreferences:", &AppDelegate::displayFocusModePreferences},
        {"displayTintScreenPreferences:", &AppDelegate::displayTintScreenPreferences},
        {"visitDrevalo:", &AppDelegate::visitDrevalo},
        {"openTolvaneHelp:", &AppDelegate::openTolvaneHelp},
        {"openPrivacyPolicy:", &AppDelegate::openPrivacyPolicy},
        {"rateOnAppStore:", &AppDelegate::rateOnAppStore},
        {"preventSleepEnabled:", &AppDelegate::preventSleepEnabled},
        {"preventSleepClicked:", &AppDelegate::preventSleepClicked},
        {"startScreenSaver:", &AppDelegate::startScreenSaver},
        {"freeDiskSpace:", &AppDelegate::freeDiskSpace},
        {"protectPrivacy:", &AppDelegate::protectPrivacy},
        {"clipboardEnabled:", &AppDelegate::clipboardEnabled},
        {"clipboardClicked:", &AppDelegate::clipboardClicked},
        {"clipboardClearAll:", &AppDelegate::clipboardClearAll},
        {"clipboardApplicationClicked:", &AppDelegate::clipboardApplicationClicked},
        {"reloadApps:", &AppDelegate::reloadApps},
        {"autoClearClipboardFormattingEnabled:", &AppDelegate::autoClearClipboardFormattingEnabled},
        {"clearClipboardFormatting:", &AppDelegate::clearClipboardFormatting},
        {"openApp:", &AppDelegate::openApp},
        {"uninstallApp:", &AppDelegate::uninstallApp},
        {"showUninstalledApp:", &AppDelegate::showUninstalledApp},
    };
    return table;
}

} // namespace

bool AppDelegate::hasHandlerForAction(const std::string& action) {
    return actionTable().contains(action);
}

bool AppDelegate::performAction(platform::MenuItem& sender) {
    if (sender.action.empty())
        return false;
    const auto& table = actionTable();
    auto entry = table.find(sender.action);
    if (entry == table.end())
        return false;
    entry->second(*this, sender);
    return true;
}
