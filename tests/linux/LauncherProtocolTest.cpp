#include "LinuxTestSupport.h"

#include "platform/UserDefaults.h"
#include "platform/linux/DBusDistributedNotifications.h"
#include "settings/PreferenceKeys.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include <gtest/gtest.h>

#include <chrono>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using platform::linuxbackend::DBusDistributedNotifications;
namespace fs = std::filesystem;

namespace {

// Other processes may be slow to answer on a loaded machine.
constexpr auto generous = std::chrono::seconds(15);

constexpr const char* programName = "com.drevalo.Tolvane";
constexpr const char* launcherName = "com.drevalo.LauncherApplication";

class LauncherProtocolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { linux_tests::PrivateBus::address(); }
    void SetUp() override {
        listener = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QString::fromStdString(linux_tests::PrivateBus::address()), "launcher-listener"));
        ASSERT_TRUE(listener->connect("", DBusDistributedNotifications::kPath,
                                      DBusDistributedNotifications::kInterface,
                                      DBusDistributedNotifications::kMember, &recorder,
                                      SLOT(notification(QString, QString))));
    }
    void TearDown() override {
        // The program the launcher started outlives it by design; it must not outlive the test.
        const pid_t program = ownerPid(programName);
        if (program > 0 && fs::path(linux_tests::executableOf(program)).filename() == "tolvane") {
            kill(program, SIGTERM);
            linux_tests::waitUntil([] { return !linux_tests::busNameHasOwner(programName); },
                                   std::chrono::seconds(15));
        }
        listener.reset();
        QDBusConnection::disconnectFromBus("launcher-listener");
    }

    // A copy of the launcher beside a stand-in for the program that only notes each start.
    std::string launcherWithStandIn() {
        const std::string launcher = dir / "bin/tolvane-launcher";
        fs::create_directories(dir / "bin");
        fs::copy_file(TOLVANE_LAUNCHER_PROGRAM, launcher);
        const std::string standIn =
            dir.writeFile("bin/tolvane", "#!/bin/sh\necho started >> \"$TOLVANE_MARKER\"\n");
        chmod(standIn.c_str(), 0755);
        return launcher;
    }
    std::string marker() const { return dir / "marker"; }
    int starts() const {
        std::ifstream in(marker());
        int count = 0;
        for (std::string line; std::getline(in, line);)
            ++count;
        return count;
    }
    static pid_t ownerPid(const char* name) {
        const QDBusReply<uint> pid =
            QDBusConnection::sessionBus().interface()->servicePid(QString::fromLatin1(name));
        return pid.isValid() ? pid_t(pid.value()) : -1;
    }

    testing_support::TempDir dir;
    linux_tests::SignalRecorder recorder;
    std::unique_ptr<QDBusConnection> listener;
};

} // namespace

// At login: the launcher starts the real program, which finds the launcher running and asks
// it to quit; the launcher quits and the program stays.
TEST_F(LauncherProtocolTest, StartsTheProgramAndQuitsWhenTheProgramAsks) {
    ASSERT_FALSE(linux_tests::busNameHasOwner(programName));
    dir.makeDir("home/.local/share");
    // The welcome alert was silenced before: nobody is there to answer it.
    platform::UserDefaults(dir / "config/com.drevalo.Tolvane.plist")
        .setBool(true, keys::StartMessageAlertSuppression);
    linux_tests::ChildProcess launcher(TOLVANE_LAUNCHER_PROGRAM, {},
                                       {{"HOME", dir / "home"},
                                        {"XDG_CONFIG_HOME", dir / "config"},
                                        {"QT_QPA_PLATFORM", "offscreen"}});

    EXPECT_EQ(launcher.waitForExit(std::chrono::seconds(25)), 0) << "quit on the program's word";
    ASSERT_TRUE(linux_tests::waitUntil([&] { return !recorder.notifications.empty(); }, generous));
    EXPECT_EQ(recorder.notifications,
              (std::vector<std::pair<std::string, std::string>>{{"killLauncher", programName}}));
    EXPECT_TRUE(linux_tests::busNameHasOwner(programName)) << "the program runs on";
    EXPECT_FALSE(linux_tests::busNameHasOwner(launcherName));

    const pid_t program = ownerPid(programName);
    ASSERT_GT(program, 0);
    EXPECT_EQ(fs::path(linux_tests::executableOf(program)).filename(), "tolvane");
}

TEST_F(LauncherProtocolTest, WaitsForTheQuitRequestOfTheProgramOnly) {
    const std::string launcher = launcherWithStandIn();
    linux_tests::ChildProcess running(launcher, {}, {{"TOLVANE_MARKER", marker()}});
    ASSERT_TRUE(linux_tests::waitUntil([&] { return starts() == 1; }, generous));
    ASSERT_TRUE(linux_tests::waitUntil([&] { return linux_tests::busNameHasOwner(launcherName); },
                                       generous));

    DBusDistributedNotifications poster(*listener);
    poster.postNotificationName("killLauncher", "com.example.Other"); // not the program's word
    poster.postNotificationName("somethingElse", programName);
    // A round trip to the launcher after the two: it has received them and lives on.
    QDBusMessage ping =
        QDBusMessage::createMethodCall(launcherName, "/", "org.freedesktop.DBus.Peer", "Ping");
    EXPECT_EQ(listener->call(ping, QDBus::Block, 10000).type(), QDBusMessage::ReplyMessage);
    QCoreApplication::processEvents();
    EXPECT_EQ(running.waitForExit(std::chrono::milliseconds(0)), -1) << "still waiting";

    poster.postNotificationName("killLauncher", programName);
    EXPECT_EQ(running.waitForExit(std::chrono::seconds(15)), 0);
    EXPECT_EQ(starts(), 1);
}

TEST_F(LauncherProtocolTest, LeavesARunningProgramOrARunningLauncherAlone) {
    struct Case {
        const char* label;
        const char* ownedName;
    };
    const Case cases[] = {
        {"the program already runs", programName},
        {"another launcher is at work", launcherName},
    };
    const std::string launcher = launcherWithStandIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto owner = linux_tests::startHelper("own", {{"TOLVANE_HELPER_NAMES", c.ownedName}});
        ASSERT_TRUE(linux_tests::waitUntil(
            [&] { return linux_tests::busNameHasOwner(c.ownedName); }, generous));
        linux_tests::ChildProcess second(launcher, {}, {{"TOLVANE_MARKER", marker()}});
        EXPECT_EQ(second.waitForExit(std::chrono::seconds(15)), 0);
        EXPECT_EQ(starts(), 0) << "nothing was started";
    }
}
