#pragma once

#include "base/Geometry.h"
#include "platform/Menu.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

// The status item's button: an icon in the tray that sends its action on a click.
class StatusItemButton {
public:
    virtual ~StatusItemButton() = default;
    // The named image of the program's resources; a template image is tinted by the panel.
    virtual void setImage(const std::string& resourceName, bool isTemplate) = 0;
    virtual bool hasImage() const = 0;
    // Which mouse-up events send the action (bit 4 left, bit 16 right).
    virtual void sendActionOn(unsigned eventMask) = 0;
    virtual void setAction(std::function<void()> action) = 0;
    virtual Rect frame() const = 0;
};

// The status item: shows a Menu built as data and reports the row the user chose.
class StatusItem {
public:
    virtual ~StatusItem() = default;
    // Absent when the platform has no tray to put the button in.
    virtual StatusItemButton* button() = 0;
    // Shows the menu at a point in the button's coordinates; returns when it has closed.
    // A chosen row is handed to onChoose as it was built; onClose runs on every close.
    virtual void popUpMenu(std::shared_ptr<Menu> menu, Point location) = 0;
    // Shows the menu at the pointer, wherever the icon is or whether it is shown at all;
    // returns when it has closed.
    virtual void popUpMenuAtPointer(std::shared_ptr<Menu> menu) = 0;
    // Where hosts render the menu themselves (DBusMenu), they ask for it just before showing.
    virtual void setMenuProvider(std::function<std::shared_ptr<Menu>()> provider) = 0;
    // Whether a tray shows the icon now. A tray that starts later takes the icon by itself.
    virtual bool isShownInTray() const = 0;
    std::function<void(MenuItem&)> onChoose;
    std::function<void()> onClose;
    // A tray has appeared that this process cannot put its icon in, while no tray shows it:
    // the kind of tray is settled when a process starts, so a new start would show it there.
    std::function<void()> onTrayNeedsRestart;
};

class StatusBar {
public:
    virtual ~StatusBar() = default;
    // A new item of the given length (-2: square); never null.
    virtual std::unique_ptr<StatusItem> statusItemWithLength(double length) = 0;
};

} // namespace platform
