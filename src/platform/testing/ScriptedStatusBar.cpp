#include "platform/testing/ScriptedStatusBar.h"

namespace platform::testing {

namespace {

class ScriptedButton : public StatusItemButton {
public:
    explicit ScriptedButton(std::weak_ptr<ScriptedStatusBar> bar) : bar_(std::move(bar)) {}

    void setImage(const std::string& resourceName, bool isTemplate) override {
        hasImage_ = true;
        if (auto bar = bar_.lock())
            bar->images.push_back({resourceName, isTemplate});
    }
    bool hasImage() const override { return hasImage_; }
    void sendActionOn(unsigned eventMask) override {
        if (auto bar = bar_.lock())
            bar->actionMask = eventMask;
    }
    void setAction(std::function<void()> action) override { action_ = std::move(action); }
    Rect frame() const override {
        auto bar = bar_.lock();
        return bar ? bar->buttonFrame : Rect{};
    }
    const std::function<void()>& action() const { return action_; }

private:
    std::weak_ptr<ScriptedStatusBar> bar_;
    std::function<void()> action_;
    bool hasImage_ = false;
};

} // namespace

class ScriptedStatusItem : public StatusItem {
public:
    explicit ScriptedStatusItem(std::weak_ptr<ScriptedStatusBar> bar) : bar_(bar), button_(bar) {}
    ~ScriptedStatusItem() override {
        if (auto bar = bar_.lock(); bar && bar->current_ == this)
            bar->current_ = nullptr;
    }

    StatusItemButton* button() override {
        auto bar = bar_.lock();
        return bar && bar->providesButton ? &button_ : nullptr;
    }
    void popUpMenu(std::shared_ptr<Menu> menu, Point location) override {
        show(std::move(menu), location, false);
    }
    void popUpMenuAtPointer(std::shared_ptr<Menu> menu) override {
        show(std::move(menu), {}, true);
    }
    bool isShownInTray() const override {
        auto bar = bar_.lock();
        return bar && bar->trayShown;
    }
    void show(std::shared_ptr<Menu> menu, Point location, bool atPointer) {
        auto bar = bar_.lock();
        if (!bar)
            return;
        bar->popUps.push_back({menu, location, atPointer});
        MenuItem* chosen = nullptr;
        if (bar->whileMenuOpen && menu)
            chosen = bar->whileMenuOpen(*menu);
        ++bar->closeCount;
        if (onClose)
            onClose();
        if (chosen && onChoose)
            onChoose(*chosen);
    }
    void setMenuProvider(std::function<std::shared_ptr<Menu>()> provider) override {
        if (auto bar = bar_.lock())
            bar->provider_ = std::move(provider);
    }
    const ScriptedButton& scriptedButton() const { return button_; }

private:
    std::weak_ptr<ScriptedStatusBar> bar_;
    ScriptedButton button_;
};

std::unique_ptr<StatusItem> ScriptedStatusBar::statusItemWithLength(double length) {
    lengths.push_back(length);
    auto item = std::make_unique<ScriptedStatusItem>(weak_from_this());
    current_ = item.get();
    return item;
}

bool ScriptedStatusBar::click() {
    auto* item = static_cast<ScriptedStatusItem*>(current_);
    if (!item || !providesButton)
        return false;
    // Copied: the action may replace itself.
    auto action = item->scriptedButton().action();
    if (!action)
        return false;
    action();
    return true;
}

void ScriptedStatusBar::choose(MenuItem& row) {
    if (current_ && current_->onChoose)
        current_->onChoose(row);
}

void ScriptedStatusBar::close() {
    ++closeCount;
    if (current_ && current_->onClose)
        current_->onClose();
}

std::shared_ptr<Menu> ScriptedStatusBar::provideMenu() {
    return provider_ ? provider_() : nullptr;
}

} // namespace platform::testing
