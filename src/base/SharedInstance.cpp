#include "base/SharedInstance.h"

#include <vector>

namespace platform {

namespace {
std::mutex& resetMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::function<void()>>& resets() {
    static std::vector<std::function<void()>> r;
    return r;
}
} // namespace

void registerSharedInstanceReset(std::function<void()> reset) {
    std::lock_guard lock(resetMutex());
    resets().push_back(std::move(reset));
}

void resetSharedInstancesForTesting() {
    std::vector<std::function<void()>> pending;
    {
        std::lock_guard lock(resetMutex());
        pending.swap(resets());
    }
    for (auto& reset : pending)
        reset();
}

} // namespace platform
