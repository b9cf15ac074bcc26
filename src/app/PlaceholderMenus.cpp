#include "app/AppDelegate.h"

#include <memory>
#include <string>

// Headings of the tools that are not built yet: the title and an empty submenu, no rows.
namespace {

void appendPlainHeading(platform::Menu& menu, const std::string& title) {
    platform::MenuItem heading(title, "", "");
    heading.submenu = std::make_shared<platform::Menu>(title);
    menu.addItem(std::move(heading));
}

} // namespace

void AppDelegate::buildFreeDiskSpaceMenu() {
    appendPlainHeading(*mainMenu, "Free Disk Space");
}

void AppDelegate::buildProtectPrivacyMenu() {
    appendPlainHeading(*mainMenu, "Protect Privacy");
}

void AppDelegate::buildUninstallMenu() {
    appendPlainHeading(*mainMenu, "Uninstall Applications");
}

void AppDelegate::buildPreventSleepMenu(bool) {
    appendPlainHeading(*mainMenu, "Prevent Sleep");
}
