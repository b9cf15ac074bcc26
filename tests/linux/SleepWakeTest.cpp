#include "LinuxTestSupport.h"

#include "platform/linux/LinuxWorkspace.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <gtest/gtest.h>

using platform::linuxbackend::LinuxWorkspace;
using platform::linuxbackend::WorkspaceBuses;

namespace {

// logind is played on the private bus, which stands in for the system bus.
class SleepWakeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { linux_tests::PrivateBus::address(); }

    static QDBusConnection connection(const char* name) {
        return QDBusConnection::connectToBus(
            QString::fromStdString(linux_tests::PrivateBus::address()), name);
    }
    void TearDown() override {
        for (const char* name : {"fake-system", "login1", "impostor"})
            QDBusConnection::disconnectFromBus(name);
    }

    static void prepareForSleep(QDBusConnection& from, bool start) {
        QDBusMessage signal = QDBusMessage::createSignal(
            "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
        signal << start;
        ASSERT_TRUE(from.send(signal));
        // A round trip makes sure the daemon has routed the signal before anything sent later.
        from.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "GetId"));
    }
};

} // namespace

TEST_F(SleepWakeTest, PrepareForSleepFromLogindReachesTheSleepAndWakeObservers) {
    QDBusConnection login1 = connection("login1");
    ASSERT_TRUE(login1.registerService("org.freedesktop.login1"));
    QDBusConnection impostor = connection("impostor");

    WorkspaceBuses buses;
    buses.system = [] {
        return connection("fake-system");
    };
    LinuxWorkspace workspace(buses);
    std::vector<std::string> calls;
    workspace.addWillSleepObserver([&] { calls.push_back("will sleep"); });
    const auto wake = workspace.addDidWakeObserver([&] { calls.push_back("did wake"); });
    workspace.addActiveSpaceDidChangeObserver([&] { calls.push_back("space"); });

    prepareForSleep(impostor, true); // not logind: ignored
    prepareForSleep(login1, true);
    prepareForSleep(login1, false);
    ASSERT_TRUE(linux_tests::waitUntil([&] { return calls.size() >= 2; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"will sleep", "did wake"}));

    calls.clear();
    workspace.removeObserver(wake);
    prepareForSleep(login1, false);
    prepareForSleep(login1, true);
    ASSERT_TRUE(linux_tests::waitUntil([&] { return !calls.empty(); }));
    EXPECT_EQ(calls, (std::vector<std::string>{"will sleep"}));
}

TEST_F(SleepWakeTest, WithoutASystemBusObserversAreKeptAndNothingHappens) {
    WorkspaceBuses buses;
    buses.system = [] {
        return QDBusConnection::connectToBus("unix:path=/nonexistent/system_bus_socket",
                                             "fake-system");
    };
    LinuxWorkspace workspace(buses);
    const auto sleep = workspace.addWillSleepObserver([] {});
    const auto wake = workspace.addDidWakeObserver([] {});
    EXPECT_NE(sleep, wake);
    workspace.removeObserver(sleep);
    workspace.removeObserver(wake);
}
