#include "app/AppDelegate.h"

#include <memory>
#include <string>

// Tools the menu shows as a heading only: the title and an empty submenu, no rows.
namespace {

void appendPlainHeading(platform::Menu& menu, const std::string& title) {
    platform::MenuItem heading(title, "", "");
    heading.submenu = std::make_shared<platform::Menu>(title);
    menu.addItem(std::move(heading));
}

} // namespace

void AppDelegate::buildUninstallMenu() {
    appendPlainHeading(*mainMenu, "Uninstall Applications");
}

