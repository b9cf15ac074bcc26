#pragma once

#include "platform/Timers.h"

#include <memory>
#include <vector>

namespace platform::qtbackend {

// Repeating QTimers on the main thread. They fire inside menus and alerts too, since those run
// Qt's event loop. Like a run loop, the backend keeps every timer alive until it is invalidated.
class QtTimers : public Timers {
public:
    QtTimers();
    ~QtTimers() override;
    std::shared_ptr<Timer> scheduledRepeatingTimer(double interval,
                                                   std::function<void()> block) override;
    std::size_t liveTimerCount() const;

    // The timers still valid.
    struct Registry;

private:
    std::shared_ptr<Registry> registry_;
};

// Work for later on the main thread, through Qt's event queue.
class QtMainQueue : public MainQueue {
public:
    void async(std::function<void()> work) override;
    void asyncAfter(double seconds, std::function<void()> work) override;
};

} // namespace platform::qtbackend
