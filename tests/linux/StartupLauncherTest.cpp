#include "LinuxTestSupport.h"

#include "app/AppDelegate.h"
#include "platform/linux/DBusDistributedNotifications.h"
#include "platform/linux/LinuxWorkspace.h"
#include "support/TempDir.h"
#include "support/TestPlatform.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using platform::linuxbackend::DBusDistributedNotifications;
using platform::linuxbackend::LinuxWorkspace;
namespace fs = std::filesystem;

namespace {

// Launching asks a running login launcher to quit: real processes in a launcher bundle, real
// signals on a private session bus, counted by another client of it.
class StartupLauncherTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { linux_tests::PrivateBus::address(); }
    void TearDown() override { QDBusConnection::disconnectFromBus("listener"); }
};

struct Case {
    std::string label;
    std::string identifier; // of the bundle the processes run from
    int instances;
    int expectedPosts;
};

// The processes are copies of sleep inside a bundle with the given identifier.
std::vector<linux_tests::ChildProcess> startInstances(const testing_support::TempDir& dir,
                                                      const Case& c) {
    const std::string bundle = dir / "LauncherApplication.app";
    dir.writeFile("LauncherApplication.app/Contents/Info.plist",
                  linux_tests::infoPlist({{"CFBundleIdentifier", c.identifier}}));
    const std::string executable = bundle + "/Contents/MacOS/LauncherApplication";
    fs::create_directories(fs::path(executable).parent_path());
    fs::copy_file("/bin/sleep", executable);
    std::vector<linux_tests::ChildProcess> processes;
    for (int i = 0; i < c.instances; ++i)
        processes.emplace_back(executable, std::vector<std::string>{"60"});
    const std::string expected = fs::canonical(executable).string();
    for (const auto& process : processes)
        EXPECT_TRUE(linux_tests::waitUntil(
            [&] { return linux_tests::executableOf(process.pid()) == expected; }));
    return processes;
}

} // namespace

TEST_F(StartupLauncherTest, KillLauncherIsPostedOnceWhenALauncherRunsAndNeverWithoutOne) {
    const std::vector<Case> cases = {
        {"no launcher", "com.drevalo.LauncherApplication", 0, 0},
        {"one launcher", "com.drevalo.LauncherApplication", 1, 1},
        {"three launchers", "com.drevalo.LauncherApplication", 3, 1},
        {"an identifier differing in case only", "com.drevalo.launcherapplication", 2, 0},
    };

    linux_tests::SignalRecorder recorder;
    QDBusConnection listener = QDBusConnection::connectToBus(
        QString::fromStdString(linux_tests::PrivateBus::address()), "listener");
    ASSERT_TRUE(listener.connect(
        "", DBusDistributedNotifications::kPath, DBusDistributedNotifications::kInterface,
        DBusDistributedNotifications::kMember, &recorder, SLOT(notification(QString, QString))));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testing_support::TempDir dir;
        auto launchers = startInstances(dir, c);
        recorder.notifications.clear();

        auto test = testing_support::makeTestPlatform();
        platform::linuxbackend::WorkspaceBuses buses;
        // logind is no business of this test; there is no system bus.
        buses.system = [] {
            return QDBusConnection::connectToBus("unix:path=/nonexistent/system_bus", "no-system");
        };
        test.platform->workspace = std::make_shared<LinuxWorkspace>(buses);
        auto notifications = std::make_shared<DBusDistributedNotifications>();
        test.platform->distributedNotifications = notifications;
        {
            AppDelegate delegate;
            delegate.applicationDidFinishLaunching();
            EXPECT_EQ(test.modal.alerts.size(), 1u) << "the welcome alert was answered";
        }
        // Signals from one client arrive in order: once the marker is in, every post is.
        notifications->postNotificationName("marker", "");
        ASSERT_TRUE(linux_tests::waitUntil([&] {
            return !recorder.notifications.empty() &&
                   recorder.notifications.back().first == "marker";
        }));
        const auto posts = std::count(
            recorder.notifications.begin(), recorder.notifications.end(),
            std::make_pair(std::string("killLauncher"), std::string("com.drevalo.Tolvane")));
        EXPECT_EQ(posts, c.expectedPosts);
        EXPECT_EQ(recorder.notifications.size(), static_cast<std::size_t>(c.expectedPosts) + 1)
            << "nothing else was posted";
        QDBusConnection::disconnectFromBus("no-system");
    }
}
