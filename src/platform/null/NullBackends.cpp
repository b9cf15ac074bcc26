#include "platform/null/NullBackends.h"

namespace platform::null {

namespace {

class NullStatusItem : public StatusItem {
public:
    StatusItemButton* button() override { return nullptr; }
    void popUpMenu(std::shared_ptr<Menu>, Point) override {}
    void popUpMenuAtPointer(std::shared_ptr<Menu>) override {}
    void setMenuProvider(std::function<std::shared_ptr<Menu>()>) override {}
    bool isShownInTray() const override { return false; }
};

class NullTimer : public Timer {
public:
    explicit NullTimer(double interval) : interval_(interval) {}
    void invalidate() override { valid_ = false; }
    bool isValid() const override { return valid_; }
    double timeInterval() const override { return interval_; }

private:
    double interval_;
    bool valid_ = true;
};

} // namespace

std::unique_ptr<StatusItem> NullStatusBar::statusItemWithLength(double) {
    return std::make_unique<NullStatusItem>();
}

std::shared_ptr<Timer> NullTimers::scheduledRepeatingTimer(double interval, std::function<void()>) {
    return std::make_shared<NullTimer>(interval);
}

} // namespace platform::null
