#include "app/AppDelegate.h"
#include "platform/Menu.h"
#include "platform/StatusItem.h"

#include "uninstaller/DVApplications.h"

namespace {

platform::MenuItem blankRow() {
    return platform::MenuItem("", "", "");
}

} // namespace

void AppDelegate::buildStatusMenu(bool startup) {
    mainMenu = std::make_shared<platform::Menu>();
    mainMenu->setAutoenablesItems(false);
    statusItem->onChoose = [this](platform::MenuItem& row) {
        performAction(row);
    };
    statusItem->onClose = [this] {
        menuDidClose();
    };

    // A full scan only at launch; a click only drops the bundles that vanished.
    if (startup)
        DVApplications::shared().reloadApplications();
    else
        DVApplications::shared().pruneMissingApplications();

    buildFreeDiskSpaceMenu();
    buildProtectPrivacyMenu();
    buildUninstallMenu();
    mainMenu->addItem(blankRow());
    buildFocusModeMenu(startup);
    buildTintScreenMenu(startup);
    mainMenu->addItem(blankRow());
    buildHideDesktopIconsMenu(startup);
    buildHighlightMouseClicksMenu(startup);
    buildPreventSleepMenu(startup);
    mainMenu->addItem(blankRow());
    buildClipboardMenu(startup);
    buildClearFormattingMenu(startup);
    mainMenu->addItem(platform::MenuItem::separatorItem());
    mainMenu->addItem(platform::MenuItem("Preferences", "displayPreferences:"));
    mainMenu->addItem(platform::MenuItem::separatorItem());
    mainMenu->addItem(platform::MenuItem("Tolvane Help", "openTolvaneHelp:"));
    mainMenu->addItem(platform::MenuItem("Privacy Policy", "openPrivacyPolicy:"));
    mainMenu->addItem(platform::MenuItem("Rate on App Store", "rateOnAppStore:"));
    mainMenu->addItem(platform::MenuItem("Visit Drevalo", "visitDrevalo:"));
    mainMenu->addItem(platform::MenuItem("Quit", "terminate:"));
}

void AppDelegate::menuDidClose() {
    promptForReviewIfDue();
}
