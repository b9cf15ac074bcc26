#include "cleanup/DVDiskUtility.h"
#include "platform/qt/QtModalUI.h"
#include "support/TempDir.h"
#include "support/TestPlatform.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A tree of `folders` folders holding `perFolder` files of `size` bytes each.
void makeTree(const std::string& root, int folders, int perFolder, int size) {
    const std::string data(size, 'x');
    for (int f = 0; f < folders; ++f) {
        const std::string folder = root + "/d" + std::to_string(f);
        ::mkdir(folder.c_str(), 0755);
        for (int i = 0; i < perFolder; ++i) {
            const std::string file = folder + "/f" + std::to_string(i);
            int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, data.data(), data.size()), ssize_t(data.size()));
            ::close(fd);
        }
    }
}

TEST(ProgressWindow, TheMainThreadStaysLiveWhileALargeTreeIsEmptied) {
    auto t = testing_support::makeTestPlatform();
    testing_support::TempDir dir;
    const std::string root = dir.makeDir("tree");
    makeTree(root, 100, 1000, 3); // 100,000 files and 100 folders
    // A direct entry that is a folder counts as what lies below it.
    const std::uint64_t expected = 100'000 * 3;

    platform::qtbackend::QtModalUI ui;
    int ticks = 0;
    bool sawWindow = false;
    std::string lastLabel;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        ++ticks;
        if (auto* window = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget())) {
            sawWindow = true;
            EXPECT_EQ(window->windowTitle(), "Application Caches");
            lastLabel = window->labelText().toStdString();
        }
    });
    heartbeat.start(5);
    std::uint64_t total = 0;
    std::uint64_t removedItems = 0;
    ui.runWithProgress(
        "Application Caches",
        [&](platform::ProgressCounters& counters) {
            DVDiskUtility::ProgressScope scope(counters);
            total = DVDiskUtility::shared().deleteContentsOfFolder(root);
            removedItems = counters.items.load();
        },
        [](const platform::ProgressCounters& c) {
            return std::to_string(c.items.load()) + " removed";
        });
    heartbeat.stop();

    EXPECT_EQ(total, expected);
    EXPECT_EQ(removedItems, 100'100u);
    EXPECT_GT(ticks, 1);
    EXPECT_TRUE(sawWindow);
    EXPECT_FALSE(lastLabel.empty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(::rmdir(root.c_str()), 0); // empty: everything below was removed
}

} // namespace
