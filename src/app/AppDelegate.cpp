#include "app/AppDelegate.h"
#include "platform/PointerMonitor.h"
#include "platform/StatusItem.h"
#include "platform/Timers.h"
#include "platform/Window.h"

#include "cleanup/DVDiskUtility.h"

#include "platform/Application.h"
#include "platform/DesktopLimits.h"
#include "platform/DistributedNotifications.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "settings/DVClearClipboardFormatting.h"
#include "settings/DVFocusMode.h"
#include "settings/DVTintScreen.h"
#include "settings/PreferenceKeys.h"
#include "settings/StoreAccess.h"
#include "ui/DVDialog.h"
#include "ui/SettingsSaveAlert.h"
#include "uninstaller/DVUninstaller.h"

namespace {

AppDelegate* liveDelegate = nullptr;

constexpr const char* launcherBundleIdentifier = "com.drevalo.LauncherApplication";
// Left-mouse-up (4) and right-mouse-up (16): either button opens the menu.
constexpr unsigned statusItemActionMask = 20;
constexpr double squareStatusItemLength = -2;

std::unique_ptr<platform::StatusItem> makeStatusItem() {
    return platform::Platform::current().statusBar->statusItemWithLength(squareStatusItemLength);
}

} // namespace

AppDelegate::AppDelegate()
    : statusItem(makeStatusItem()), mainMenu(std::make_shared<platform::Menu>()),
      tintScreenModel(DVTintScreen::shared()), focusModeModel(DVFocusMode::shared()),
      uninstallerModel(DVUninstaller::shared()),
      clearClipboardFormattingModel(DVClearClipboardFormatting::shared()) {
    liveDelegate = this;
    protectPrivacyModel.detectInstalledBrowsers();
}

AppDelegate::~AppDelegate() {
    // Timers live until invalidated; none may outlive the delegate it drives.
    for (auto* timer :
         {&clipboardTimer, &focusTimer, &sleepTimer, &autoClearClipboardFormattingTimer})
        if (*timer)
            (*timer)->invalidate();
    platform::Platform::current().limits->setChangeHandler({});
    auto& workspace = platform::Platform::current().workspace;
    for (auto id : workspaceObservers)
        workspace->removeObserver(id);
    if (spaceChangeObserver)
        workspace->removeObserver(*spaceChangeObserver);
    if (liveDelegate == this)
        liveDelegate = nullptr;
}

AppDelegate* AppDelegate::shared() {
    return liveDelegate;
}

void AppDelegate::applicationDidFinishLaunching() {
    auto& platform = platform::Platform::current();
    if (platform.defaults)
        alertOnFailedSettingsSaves(*platform.defaults);

    if (!settings::store().boolForKey(keys::StartMessageAlertSuppression))
        DVDialog::shared().showAlertWithSuppression(
            "", "OK", "Welcome to Tolvane!",
            "I am a menubar only app. Please click my icon from the menubar to get started. "
            "Hope you love me!",
            std::string("Do not show again"));

    if (auto* button = statusItem->button()) {
        button->setImage("StatusBarButtonImage", true);
        button->setAction([this] { statusItemButtonClicked(); });
        button->sendActionOn(statusItemActionMask);
        // Desktops that draw the menu themselves ask for it just before they show it.
        statusItem->setMenuProvider([this] {
            buildStatusMenu(false);
            return mainMenu;
        });
    }

    watchForTray();
    buildStatusMenu(true);
    platform.limits->setChangeHandler([this] {
        if (AppDelegate::shared() == this)
            desktopLimitsChanged();
    });

    auto launchers = runningApplicationsWithBundleIdentifier(
        platform.workspace->runningApplications(), launcherBundleIdentifier);
    if (!launchers.empty())
        platform.distributedNotifications->postNotificationName("killLauncher",
                                                                platform.bundleIdentifier);

    workspaceObservers.push_back(platform.workspace->addDidWakeObserver([this] { onWakeNote(); }));
    workspaceObservers.push_back(
        platform.workspace->addWillSleepObserver([this] { onSleepNote(); }));

    for (auto& path :
         platform.locations.excludedApplications(DVDiskUtility::shared().homeRelativePath("")))
        systemApps.push_back(std::move(path));
}

void AppDelegate::statusItemButtonClicked() {
    buildStatusMenu(false);
    platform::Rect frame;
    if (auto* button = statusItem->button())
        frame = button->frame();
    statusItem->popUpMenu(mainMenu, {frame.origin.x - frame.size.width * 0.5, 29.0});
}

std::vector<platform::RunningApplication> AppDelegate::runningApplicationsWithBundleIdentifier(
    const std::vector<platform::RunningApplication>& apps, const std::string& bundleIdentifier) {
    std::vector<platform::RunningApplication> matches;
    for (const auto& app : apps)
        if (app.bundleIdentifier && *app.bundleIdentifier == bundleIdentifier)
            matches.push_back(app);
    return matches;
}
