#include "base/SharedInstance.h"
#include "cleanup/DVDiskUtility.h"
#include "support/FileTestHelpers.h"
#include "support/TestPlatform.h"
#include "uninstaller/DVRelatedFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

// The uninstaller searches and measures on a worker while the main thread goes on; these run the
// same work on several threads at once, from the very first use of the toolbox, so the
// ThreadSanitizer build sees every place where threads meet.
namespace {

using Found = std::vector<std::pair<std::string, std::uint64_t>>;

Found searchAndMeasure(const std::string& bundle) {
    auto& disk = DVDiskUtility::shared();
    Found found;
    for (const auto& url : findRelatedFiles(bundle)) {
        const std::string& path = url.path();
        std::uint64_t size = disk.isDirectory(path)
                                 ? static_cast<std::uint64_t>(disk.directorySize(path))
                                 : disk.sizeOfItem(path);
        found.emplace_back(path, size);
    }
    return found;
}

TEST(ConcurrentSearch, WorkersFindAndMeasureTheSameFilesAsOneThread) {
    testing_support::TestPlatform env;
    const std::string bundle =
        writeBundle(env.dir, "Applications/PaintPro.app",
                    {{"CFBundleName", "PaintPro"}, {"CFBundleIdentifier", "com.acme.dt.PaintPro"}});
    env.dir.writeFileOfSize("Applications/PaintPro.app/Contents/MacOS/PaintPro", 4000);
    env.dir.writeFileOfSize("home/Library/Preferences/com.acme.dt.PaintPro.plist", 120);
    env.dir.writeFileOfSize("home/Library/Caches/com.acme.dt.PaintPro/cache.db", 900);
    env.dir.writeFileOfSize("home/Library/Application Support/PaintPro/brushes/a", 300);
    env.dir.writeFileOfSize(
        "home/Library/Saved Application State/com.acme.dt.PaintPro.savedState/w", 50);
    env.dir.writeFileOfSize("home/.paintpro", 10);
    env.dir.writeFileOfSize("system/private/var/db/receipts/com.acme.dt.PaintPro.bom", 70);

    // Every worker makes its first call to the toolbox at the same moment.
    platform::resetSharedInstancesForTesting();
    constexpr int kWorkers = 8;
    std::vector<Found> results(kWorkers);
    {
        std::vector<std::jthread> workers;
        for (int i = 0; i < kWorkers; ++i)
            workers.emplace_back([&, i] { results[i] = searchAndMeasure(bundle); });
    }
    const Found expected = searchAndMeasure(bundle);
    ASSERT_GE(expected.size(), 6u);
    for (const auto& result : results)
        EXPECT_EQ(result, expected);
}

} // namespace
