#include "platform/testing/ManualTimers.h"

namespace platform::testing {

bool ManualTimer::fire() {
    if (!valid_)
        return false;
    ++fireCount_;
    // Copied so that a block which replaces or drops its own timer still runs to its end.
    auto block = block_;
    if (block)
        block();
    return true;
}

std::shared_ptr<Timer> ManualTimers::scheduledRepeatingTimer(double interval,
                                                             std::function<void()> block) {
    auto timer = std::make_shared<ManualTimer>(interval, std::move(block));
    timers.push_back(timer);
    return timer;
}

bool ManualTimers::fire(std::size_t i) {
    if (i >= timers.size())
        return false;
    auto timer = timers[i];
    return timer->fire();
}

std::size_t ManualTimers::validCount() const {
    std::size_t n = 0;
    for (const auto& t : timers)
        if (t->isValid())
            ++n;
    return n;
}

std::size_t ManualMainQueue::runPending() {
    std::size_t ran = 0;
    // A bound keeps a task that always requeues itself from looping forever.
    while (!pending.empty() && ran < 10000) {
        Task task = std::move(pending.front());
        pending.erase(pending.begin());
        if (task.work)
            task.work();
        ++ran;
    }
    return ran;
}

} // namespace platform::testing
