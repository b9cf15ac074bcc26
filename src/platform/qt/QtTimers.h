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

// Work for later on the main thread, through Qt's event queue. Made on the main thread; work
// handed in from another thread goes through an inbox of our own that wakes the main thread by
// a file descriptor, so no Qt object is touched off the main thread.
class QtMainQueue : public MainQueue {
public:
    QtMainQueue();
    ~QtMainQueue() override;
    QtMainQueue(const QtMainQueue&) = delete;
    QtMainQueue& operator=(const QtMainQueue&) = delete;
    void async(std::function<void()> work) override;
    void asyncAfter(double seconds, std::function<void()> work) override;

    struct Inbox;

private:
    std::shared_ptr<Inbox> inbox_;
};

} // namespace platform::qtbackend
