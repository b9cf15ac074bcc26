#include "LinuxTestSupport.h"

#include "app/AppDelegate.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "platform/linux/DBusScreenSaver.h"
#include "platform/testing/ManualTimers.h"
#include "platform/testing/RecordingPowerAssertions.h"
#include "support/TestPlatform.h"

#include <QDBusConnection>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The desktop's screen saver service, answering from a thread of its own so that a blocking
// call from the program's thread gets its reply.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::atomic<bool> activates = true;

public slots:
    void SimulateUserActivity() { record("SimulateUserActivity"); }
    bool SetActive(bool on) {
        record(on ? "SetActive(true)" : "SetActive(false)");
        return activates;
    }

private:
    void record(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

namespace {

using platform::linuxbackend::DBusScreenSaver;
using platform::testing::RecordingPowerAssertions;

// A screen saver service that can come to the bus and leave it.
class ScreenSaverService {
public:
    ScreenSaverService() : bus_(linux_tests::PrivateBus::address(), "screensaver-service") {
        thread_.start();
        fake_.moveToThread(&thread_);
    }
    ~ScreenSaverService() {
        leave();
        QDBusConnection::disconnectFromBus("screensaver-service");
        thread_.quit();
        thread_.wait();
    }
    bool arrive() {
        QDBusConnection bus = connection();
        return bus.registerObject(DBusScreenSaver::kPath, &fake_,
                                  QDBusConnection::ExportAllSlots) &&
               bus.registerService(DBusScreenSaver::kService);
    }
    void leave() {
        QDBusConnection bus = connection();
        bus.unregisterService(DBusScreenSaver::kService);
        bus.unregisterObject(DBusScreenSaver::kPath);
    }
    FakeScreenSaver& fake() { return fake_; }

private:
    struct Named {
        Named(const std::string& address, const char* name) {
            QDBusConnection::connectToBus(QString::fromStdString(address), name);
        }
    };
    static QDBusConnection connection() { return QDBusConnection("screensaver-service"); }

    Named bus_;
    QThread thread_;
    FakeScreenSaver fake_;
};

QDBusConnection programBus() {
    return QDBusConnection::connectToBus(QString::fromStdString(linux_tests::PrivateBus::address()),
                                         "screensaver-program");
}

class PowerScreenSaverTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { linux_tests::PrivateBus::address(); }
    void TearDown() override { QDBusConnection::disconnectFromBus("screensaver-program"); }
};

TEST_F(PowerScreenSaverTest, EveryTickDeclaresActivityAndTheMenuStartsTheSaver) {
    ScreenSaverService service;
    ASSERT_TRUE(service.arrive());
    auto t = testing_support::makeTestPlatform();
    t.platform->powerAssertions = std::make_shared<DBusScreenSaver>(programBus());
    // This desktop has no saver application: its saver is asked directly.
    t.platform->locations.screenSaverApplication.reset();
    t.platform->defaults->setBool(true, "StartMessageAlertSuppression");
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    auto submenu = [&] {
        delegate.buildStatusMenu(false);
        return delegate.mainMenu->itemWithTitle("Prevent Sleep")->submenu;
    };

    ASSERT_TRUE(delegate.performAction(*submenu()->itemWithTitle("Enable")));
    ASSERT_TRUE(delegate.sleepTimer);
    auto& timer = static_cast<platform::testing::ManualTimer&>(*delegate.sleepTimer);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(timer.fire());
    const std::vector<std::string> ticks(3, "SimulateUserActivity");
    ASSERT_TRUE(linux_tests::waitUntil([&] { return service.fake().calls().size() >= 3; }));
    EXPECT_EQ(service.fake().calls(), ticks);

    ASSERT_TRUE(delegate.performAction(*submenu()->itemWithTitle("Start Screen Saver")));
    auto withSaver = ticks;
    withSaver.push_back("SetActive(true)");
    EXPECT_EQ(service.fake().calls(), withSaver) << "the saver is started before the call returns";
    EXPECT_EQ(delegate.preventSleepCounter, 897);
    EXPECT_TRUE(delegate.preventSleepModel.isPreventSleepEnabled);
}

TEST_F(PowerScreenSaverTest, TheServiceIsUsedWhileItIsOnTheBusAndTheDisplayServerOtherwise) {
    ScreenSaverService service;
    auto dbus = std::make_shared<DBusScreenSaver>(programBus());
    auto server = std::make_shared<RecordingPowerAssertions>();
    platform::PowerAssertionChain chain({dbus, server});

    struct Step {
        const char* name;
        bool servicePresent;
        bool serviceActivates;
        // What a tick and a start of the saver reach.
        std::vector<std::string> serviceCalls;
        int serverStarts;
    };
    const std::vector<Step> steps{
        {"no service yet", false, true, {}, 1},
        {"the service arrives", true, true, {"SimulateUserActivity", "SetActive(true)"}, 0},
        {"the service refuses to start the saver",
         true,
         false,
         {"SimulateUserActivity", "SetActive(true)"},
         1},
        {"the service leaves", false, true, {}, 1},
    };
    std::size_t seen = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.servicePresent && !dbus->isAvailable()) {
            ASSERT_TRUE(service.arrive());
        }
        if (!step.servicePresent && dbus->isAvailable())
            service.leave();
        service.fake().activates = step.serviceActivates;
        ASSERT_TRUE(linux_tests::waitUntil([&] {
            return dbus->isAvailable() == step.servicePresent;
        })) << "the owner change never reached the backend";

        const auto createdBefore = server->created.size();
        const int startsBefore = server->screenSaverStarts;
        const auto id = chain.createAssertion("NoDisplaySleepAssertion", 255, "Prevent Sleep");
        ASSERT_TRUE(id) << "the display server's part always takes it";
        EXPECT_EQ(server->created.size(), createdBefore + 1) << "both clocks are reset";
        chain.releaseAssertion(*id);
        EXPECT_EQ(server->held(), 0u);
        EXPECT_TRUE(chain.startScreenSaver());
        EXPECT_EQ(server->screenSaverStarts - startsBefore, step.serverStarts);

        if (!step.serviceCalls.empty()) {
            ASSERT_TRUE(linux_tests::waitUntil(
                [&] { return service.fake().calls().size() >= seen + step.serviceCalls.size(); }));
        }
        const auto calls = service.fake().calls();
        EXPECT_EQ(std::vector<std::string>(calls.begin() + long(seen), calls.end()),
                  step.serviceCalls);
        seen = calls.size();
    }
    EXPECT_TRUE(chain.isAvailable());
    server->available = false;
    EXPECT_FALSE(chain.isAvailable()) << "neither part can keep the display awake";
    EXPECT_FALSE(chain.createAssertion("NoDisplaySleepAssertion", 255, "Prevent Sleep"));
    EXPECT_FALSE(chain.startScreenSaver());
}

TEST_F(PowerScreenSaverTest, WithoutASessionBusNothingIsAvailable) {
    DBusScreenSaver none(
        QDBusConnection::connectToBus("unix:path=/nonexistent/bus_socket", "screensaver-none"));
    EXPECT_FALSE(none.isAvailable());
    EXPECT_FALSE(none.createAssertion("NoDisplaySleepAssertion", 255, "Prevent Sleep"));
    EXPECT_FALSE(none.startScreenSaver());
    QDBusConnection::disconnectFromBus("screensaver-none");
}

} // namespace

#include "PowerScreenSaverTest.moc"
