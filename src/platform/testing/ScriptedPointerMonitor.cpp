#include "platform/testing/ScriptedPointerMonitor.h"

#include "platform/Window.h"

#include <vector>

namespace platform::testing {

namespace {
class ScriptedToken : public MonitorToken {
public:
    explicit ScriptedToken(std::function<void()> remove) : remove_(std::move(remove)) {}
    ~ScriptedToken() override { remove_(); }

private:
    std::function<void()> remove_;
};
} // namespace

ScriptedPointerMonitor::ScriptedPointerMonitor() : state_(std::make_shared<State>()) {}

void ScriptedPointerMonitor::move(Point point) {
    location = point;
    std::vector<std::function<void()>> handlers;
    for (const auto& [id, handler] : state_->handlers)
        handlers.push_back(handler);
    for (const auto& handler : handlers)
        handler();
}

std::unique_ptr<MonitorToken>
ScriptedPointerMonitor::addGlobalMonitor(unsigned eventMask, std::function<void()> handler) {
    ++addRequests;
    lastMask = eventMask;
    if (refuse)
        return nullptr;
    const int id = state_->nextId++;
    state_->handlers[id] = std::move(handler);
    std::weak_ptr<State> weak = state_;
    return std::make_unique<ScriptedToken>([weak, id] {
        if (auto state = weak.lock())
            state->handlers.erase(id);
    });
}

std::unique_ptr<MonitorToken> ScriptedPointerMonitor::addPointerFollower(Window& window) {
    ++followRequests;
    if (!follows)
        return nullptr;
    const int id = state_->nextId++;
    state_->followers[id] = window.windowNumber();
    std::weak_ptr<State> weak = state_;
    return std::make_unique<ScriptedToken>([weak, id] {
        if (auto state = weak.lock())
            state->followers.erase(id);
    });
}

std::vector<long> ScriptedPointerMonitor::followingWindows() const {
    std::vector<long> numbers;
    for (const auto& [id, number] : state_->followers)
        numbers.push_back(number);
    return numbers;
}

} // namespace platform::testing
