#include "base/SharedInstance.h"
#include "uninstaller/DVRelatedFiles.h"
#include "uninstaller/FreedesktopHome.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// The same on the freedesktop layout: workers read desktop entries and the layout's rows while
// one another does the same.
namespace {

TEST(ConcurrentSearch, WorkersFindTheSameFilesOfADesktopEntry) {
    FreedesktopHome fixture;
    platform::resetSharedInstancesForTesting();
    constexpr int kWorkers = 8;
    std::vector<std::vector<platform::Url>> results(kWorkers);
    {
        std::vector<std::jthread> workers;
        for (int i = 0; i < kWorkers; ++i)
            workers.emplace_back([&, i] {
                results[i] = findRelatedFiles(i % 2 ? fixture.fooEntry : fixture.paintEntry);
            });
    }
    const auto foo = findRelatedFiles(fixture.fooEntry);
    const auto paint = findRelatedFiles(fixture.paintEntry);
    ASSERT_GE(foo.size(), 5u);
    ASSERT_GE(paint.size(), 5u);
    for (int i = 0; i < kWorkers; ++i)
        EXPECT_EQ(results[i], i % 2 ? foo : paint);
}

} // namespace
