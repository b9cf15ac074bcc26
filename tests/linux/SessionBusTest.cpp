#include "LinuxTestSupport.h"

#include "platform/linux/DBusDistributedNotifications.h"
#include "platform/linux/SessionBus.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

using platform::linuxbackend::claimSingleInstance;
using platform::linuxbackend::DBusDistributedNotifications;

namespace {

class SessionBusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { linux_tests::PrivateBus::address(); }
    void TearDown() override { QDBusConnection::disconnectFromBus("listener"); }

    // A second client of the bus, as another program of the user would be.
    static QDBusConnection listener(linux_tests::SignalRecorder& recorder) {
        QDBusConnection bus = QDBusConnection::connectToBus(
            QString::fromStdString(linux_tests::PrivateBus::address()), "listener");
        EXPECT_TRUE(bus.connect("", DBusDistributedNotifications::kPath,
                                DBusDistributedNotifications::kInterface,
                                DBusDistributedNotifications::kMember, &recorder,
                                SLOT(notification(QString, QString))));
        return bus;
    }
};

} // namespace

TEST_F(SessionBusTest, APostedNotificationReachesAnotherClientWithNameAndObject) {
    linux_tests::SignalRecorder recorder;
    listener(recorder);
    DBusDistributedNotifications notifications;
    ASSERT_TRUE(notifications.isAvailable());
    notifications.postNotificationName("killLauncher", "com.drevalo.Tolvane");
    notifications.postNotificationName("second", "");
    ASSERT_TRUE(linux_tests::waitUntil([&] { return recorder.notifications.size() >= 2; }));
    EXPECT_EQ(recorder.notifications,
              (std::vector<std::pair<std::string, std::string>>{
                  {"killLauncher", "com.drevalo.Tolvane"}, {"second", ""}}));
}

TEST_F(SessionBusTest, WithoutABusNotificationsAreUnavailableAndPostingDoesNothing) {
    DBusDistributedNotifications notifications(
        QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "no-bus"));
    EXPECT_FALSE(notifications.isAvailable());
    notifications.postNotificationName("killLauncher", "com.drevalo.Tolvane");
    QDBusConnection::disconnectFromBus("no-bus");
}

TEST_F(SessionBusTest, OnlyTheFirstProcessClaimsTheInstanceName) {
    const std::string name = "com.example.SingleInstance";
    struct Case {
        std::string label;
        std::map<std::string, std::string> environment;
        int expectedExit; // 0: claimed, 1: refused
    };
    const std::vector<Case> cases = {
        {"another process while this one owns the name", {{"TOLVANE_HELPER_NAME", name}}, 1},
        {"another process, another name", {{"TOLVANE_HELPER_NAME", "com.example.Other"}}, 0},
        {"no session bus",
         {{"TOLVANE_HELPER_NAME", name},
          {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/session_bus"}},
         0},
    };
    EXPECT_TRUE(claimSingleInstance(name));
    EXPECT_TRUE(claimSingleInstance(name)) << "claiming again keeps it";
    for (const Case& c : cases) {
        auto child = linux_tests::startHelper("claim", c.environment);
        EXPECT_EQ(child.waitForExit(), c.expectedExit) << c.label;
    }
}
