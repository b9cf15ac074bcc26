#pragma once

#include "platform/StatusItem.h"

#include <QPoint>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace platform::qtbackend {

// Who draws the rendered menu. Desktops that draw it from DBusMenu get labels and check marks
// but no fonts, so there a bold heading is shown by a check mark instead.
enum class MenuDrawer { Program, DesktopWithoutFonts };

// Fills `into` with the rows of `menu`: bold 14-pixel titles for attributed headings, check
// marks for state 1, each row's own enabled flag (or the platform's rule when the menu enables
// its rows itself), tool tips, separators, submenus. A row with an empty title stays an
// ordinary row. `onTriggered` receives the row the user chose, as it was built.
void renderMenu(const Menu& menu, QMenu& into,
                const std::function<void(std::shared_ptr<MenuItem>)>& onTriggered,
                MenuDrawer drawer = MenuDrawer::Program);

class QtStatusItem;

// The tray: one QSystemTrayIcon per status item (XEmbed, or StatusNotifierItem where the
// desktop has a watcher).
class QtStatusBar : public StatusBar {
public:
    std::unique_ptr<StatusItem> statusItemWithLength(double length) override;
};

class QtStatusItem : public StatusItem {
public:
    QtStatusItem();
    ~QtStatusItem() override;
    QtStatusItem(const QtStatusItem&) = delete;
    QtStatusItem& operator=(const QtStatusItem&) = delete;

    StatusItemButton* button() override;
    void popUpMenu(std::shared_ptr<Menu> menu, Point location) override;
    void popUpMenuAtPointer(std::shared_ptr<Menu> menu) override;
    void setMenuProvider(std::function<std::shared_ptr<Menu>()> provider) override;
    bool isShownInTray() const override;

    QSystemTrayIcon* trayIcon() const;
    // True when the desktop renders the menu itself (StatusNotifierItem + DBusMenu).
    bool hostRendersMenu() const;
    // The menu shown by popUpMenu, while it is open.
    QMenu* openMenu() const;

private:
    bool hostMenuIsShown() const;
    void showMenu(const std::shared_ptr<Menu>& menu, QPoint at);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::qtbackend
