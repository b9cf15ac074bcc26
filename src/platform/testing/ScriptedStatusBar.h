#pragma once

#include "platform/StatusItem.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::testing {

class ScriptedStatusItem;

// A tray played by the test. It records what the program does with its status item (images,
// action mask, menus popped up) and lets the test click the icon, choose a row and close the
// menu the way a person would.
class ScriptedStatusBar : public StatusBar, public std::enable_shared_from_this<ScriptedStatusBar> {
public:
    struct ImageRecord {
        std::string name;
        bool isTemplate = false;
    };
    struct PopUp {
        std::shared_ptr<Menu> menu;
        Point location;
        bool atPointer = false;
    };

    std::unique_ptr<StatusItem> statusItemWithLength(double length) override;

    // False plays a tray that gives the item no button.
    bool providesButton = true;
    // False plays a desktop that shows no tray icons.
    bool trayShown = true;
    Rect buttonFrame{{0, 0}, {22, 22}};
    // Runs while a popped-up menu is open; the row it returns (if any) is chosen, after the
    // menu has closed.
    std::function<MenuItem*(Menu&)> whileMenuOpen;

    std::vector<double> lengths;
    std::vector<ImageRecord> images;
    std::optional<unsigned> actionMask;
    std::vector<PopUp> popUps;
    int closeCount = 0;

    // The item made last, while it lives.
    StatusItem* item() const { return current_; }
    // A click on the icon: runs the button's action. False when there is no action to run.
    bool click();
    // Choosing a row and closing the menu, as the tray reports them.
    void choose(MenuItem& item);
    void close();
    // What the menu provider gives now (the DBusMenu path), or null.
    std::shared_ptr<Menu> provideMenu();

private:
    friend class ScriptedStatusItem;
    StatusItem* current_ = nullptr;
    std::function<std::shared_ptr<Menu>()> provider_;
};

} // namespace platform::testing
