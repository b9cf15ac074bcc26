#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Menu;

// A title drawn with its own font: only the bold headings of the status menu use it.
struct AttributedTitle {
    std::string text;
    bool bold = true;
    double fontSize = 14.0;
    bool operator==(const AttributedTitle&) const = default;
};

// One row of a menu, as plain data. The action is the name of a delegate operation in the
// platform's action-message form ("tintScreenEnabled:"); the empty name is no action.
struct MenuItem {
    std::string title;
    std::optional<AttributedTitle> attributedTitle;
    std::string action;
    std::string keyEquivalent;
    int state = 0; // 0 off, 1 on (a check mark), -1 mixed
    bool enabled = true;
    std::shared_ptr<Menu> submenu;
    long tag = 0;
    std::string toolTip;
    bool isSeparator = false;

    MenuItem() = default;
    MenuItem(std::string title, std::string action, std::string keyEquivalent = "")
        : title(std::move(title)), action(std::move(action)),
          keyEquivalent(std::move(keyEquivalent)) {}
    static MenuItem separatorItem() {
        MenuItem item;
        item.isSeparator = true;
        return item;
    }
    // The text the row shows.
    const std::string& displayTitle() const {
        return attributedTitle ? attributedTitle->text : title;
    }
    bool isBold() const { return attributedTitle && attributedTitle->bold; }
};

class Menu {
public:
    Menu() = default;
    explicit Menu(std::string title) : title_(std::move(title)) {}
    // A menu whose rows are made when they are first read: a submenu is built when it opens,
    // from the models as they are then, exactly as if it had been built with its parent.
    Menu(std::string title, std::function<void(Menu&)> makeRows)
        : title_(std::move(title)), makeRows_(std::move(makeRows)) {}

    MenuItem& addItem(MenuItem item) {
        items_.push_back(std::make_shared<MenuItem>(std::move(item)));
        return *items_.back();
    }
    // A row made for an earlier build and kept because what it shows has not changed: shared
    // as it is, submenu and all.
    void addKeptItem(std::shared_ptr<MenuItem> item) { items_.push_back(std::move(item)); }
    const std::vector<std::shared_ptr<MenuItem>>& itemArray() const {
        makeRows();
        return items_;
    }
    std::size_t numberOfItems() const { return itemArray().size(); }
    MenuItem& itemAtIndex(std::size_t index) { return *itemArray().at(index); }
    const MenuItem& itemAtIndex(std::size_t index) const { return *itemArray().at(index); }
    // First row with exactly that title, or nullptr.
    MenuItem* itemWithTitle(const std::string& title) const;
    // Whether the rows are still to be made (nothing has read them yet).
    bool hasUnmadeRows() const { return static_cast<bool>(makeRows_); }

    bool autoenablesItems() const { return autoenablesItems_; }
    void setAutoenablesItems(bool value) { autoenablesItems_ = value; }
    const std::string& title() const { return title_; }

private:
    void makeRows() const {
        if (!makeRows_)
            return;
        // Rows added while they are made do not ask for them again.
        auto make = std::move(makeRows_);
        makeRows_ = nullptr;
        make(const_cast<Menu&>(*this));
    }

    std::string title_;
    bool autoenablesItems_ = true;
    std::vector<std::shared_ptr<MenuItem>> items_;
    mutable std::function<void(Menu&)> makeRows_;
};

inline MenuItem* Menu::itemWithTitle(const std::string& title) const {
    for (const auto& item : itemArray())
        if (item->title == title)
            return item.get();
    return nullptr;
}

} // namespace platform
