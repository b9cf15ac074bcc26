#include "app/AppDelegate.h"
#include "platform/StatusItem.h"

#include "platform/Application.h"
#include "platform/Platform.h"
#include "platform/Timers.h"
#include "ui/DVDialog.h"

// The program has no window: a desktop without a tray must not leave it unreachable.

namespace {
// Long enough for a tray that starts with the session to take the icon.
constexpr double trayGraceSeconds = 5.0;
} // namespace

void AppDelegate::watchForTray() {
    statusItem->onTrayNeedsRestart = [] {
        platform::Platform::current().application->relaunch();
    };
    AppDelegate* delegate = this;
    platform::Platform::current().mainQueue->asyncAfter(trayGraceSeconds, [delegate] {
        if (AppDelegate::shared() == delegate)
            delegate->alertIfNoTray();
    });
}

void AppDelegate::alertIfNoTray() {
    if (statusItem->isShownInTray())
        return;
    DVDialog::shared().showAlert(
        "", "OK", "Your desktop shows no tray icons",
        "Tolvane lives in the tray (the notification area), and no tray is running on this "
        "desktop. Add a system tray or notification area to your panel; on GNOME, install the "
        "AppIndicator extension. Tolvane's icon appears there as soon as a tray starts.\n\n"
        "Until then, start Tolvane again (for example from a keyboard shortcut) to open its menu "
        "at the pointer.");
}

void AppDelegate::applicationShouldHandleReopen() {
    buildStatusMenu(false);
    statusItem->popUpMenuAtPointer(mainMenu);
}
