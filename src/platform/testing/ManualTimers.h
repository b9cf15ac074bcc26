#pragma once

#include "platform/Timers.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace platform::testing {

// A timer that fires only when the test says so.
class ManualTimer : public Timer {
public:
    ManualTimer(double interval, std::function<void()> block)
        : interval_(interval), block_(std::move(block)) {}
    void invalidate() override { valid_ = false; }
    bool isValid() const override { return valid_; }
    double timeInterval() const override { return interval_; }
    // Runs the block once if the timer is still valid; true when it ran.
    bool fire();
    int fireCount() const { return fireCount_; }

private:
    double interval_;
    std::function<void()> block_;
    bool valid_ = true;
    int fireCount_ = 0;
};

// Records every timer scheduled, in order, invalidated ones included.
class ManualTimers : public Timers {
public:
    std::shared_ptr<Timer> scheduledRepeatingTimer(double interval,
                                                   std::function<void()> block) override;

    std::vector<std::shared_ptr<ManualTimer>> timers;

    // Fires the i-th timer scheduled; false when there is none or it was invalidated.
    bool fire(std::size_t i);
    std::size_t validCount() const;
};

// Work queued for later; runs only when the test calls runPending.
class ManualMainQueue : public MainQueue {
public:
    struct Task {
        double delay = 0; // seconds asked for; 0 for async
        std::function<void()> work;
    };
    void async(std::function<void()> work) override { pending.push_back({0, std::move(work)}); }
    void asyncAfter(double seconds, std::function<void()> work) override {
        pending.push_back({seconds, std::move(work)});
    }
    // Runs the queued work in order, including work queued meanwhile; returns how many ran.
    std::size_t runPending();

    std::vector<Task> pending;
};

} // namespace platform::testing
