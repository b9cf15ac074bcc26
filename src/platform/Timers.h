#pragma once

#include <functional>
#include <memory>

namespace platform {

// A repeating main-thread timer; it fires also while a menu is open.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
    virtual double timeInterval() const = 0;
};

class Timers {
public:
    virtual ~Timers() = default;
    virtual std::shared_ptr<Timer> scheduledRepeatingTimer(double interval,
                                                           std::function<void()> block) = 0;
};

// Work queued to run later on the main thread, after the current event has been handled.
// async may be called from any thread (a background task posts its result with it).
class MainQueue {
public:
    virtual ~MainQueue() = default;
    virtual void async(std::function<void()> work) = 0;
    virtual void asyncAfter(double seconds, std::function<void()> work) = 0;
};

} // namespace platform
