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

// Keeps a QMenu in step with Menu data across openings: each opening hands in the new rows,
// and only what changed reaches the QMenu (and the desktop's copy of it). A submenu's rows are
// brought in step when that submenu is about to show, so a submenu nobody opens costs nothing.
// Rows and submenus that are no longer wanted are removed from their menus before they are
// deleted, so that no platform menu item outlives them.
class MenuMirror {
public:
    MenuMirror(QMenu& root, MenuDrawer drawer,
               std::function<void(std::shared_ptr<MenuItem>)> onTriggered);
    ~MenuMirror();
    MenuMirror(const MenuMirror&) = delete;
    MenuMirror& operator=(const MenuMirror&) = delete;

    // The rows to show from now on; the root is brought in step at once. Returns whether any
    // root row changed.
    bool show(std::shared_ptr<Menu> menu);
    // The menu closed: submenus that were opened go back behind their empty stand-ins, so the
    // next reading of the root costs no submenu rows and the next opening changes nothing.
    void closed();

private:
    struct Level;
    std::unique_ptr<Level> root_;
    MenuDrawer drawer_;
    std::function<void(std::shared_ptr<MenuItem>)> onTriggered_;

    void makeMenu(Level& level);
    bool sync(Level& level);
    void discard(std::unique_ptr<Level> level);
    void hangStandIns(Level& level);
};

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
