#include "cleanup/CleanupFlows.h"

#include "cleanup/DVCleanupRunner.h"
#include "cleanup/DVDiskUtility.h"
#include "platform/ModalUI.h"
#include "platform/Platform.h"
#include "ui/ByteCount.h"

namespace cleanup {

bool isCleanerAvailable(const std::string& cleaner) {
    return currentCleanupTable().target(cleaner).available;
}

std::int64_t runWithProgress(const std::string& title, const std::function<std::int64_t()>& work) {
    std::int64_t result = 0;
    platform::Platform::current().modalUI->runWithProgress(
        title,
        [&](platform::ProgressCounters& counters) {
            DVDiskUtility::ProgressScope scope(counters);
            result = work();
        },
        [](const platform::ProgressCounters& counters) {
            const auto items = counters.items.load(std::memory_order_relaxed);
            return "Cleaning up, please wait.\n" + std::to_string(items) +
                   (items == 1 ? " item removed (" : " items removed (") +
                   formatByteCount(std::int64_t(counters.bytes.load(std::memory_order_relaxed))) +
                   ")";
        });
    return result;
}

} // namespace cleanup
