#include "LinuxTestSupport.h"

#include "app/AppDelegate.h"
#include "app/LinkAddresses.h"
#include "platform/linux/FreedesktopNotifications.h"
#include "settings/PreferenceKeys.h"
#include "support/TestPlatform.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <chrono>

#include <map>
#include <memory>
#include <vector>

using platform::linuxbackend::FreedesktopNotifications;

namespace {

// Other processes may be slow to answer on a loaded machine.
constexpr auto generous = std::chrono::seconds(15);

// Plays the desktop's notification server on the private bus.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString application;
        QString summary;
        QString body;
        QStringList actions;
    };
    std::vector<Shown> shown;
    std::vector<uint> ids;

public slots:
    uint Notify(const QString& application, uint, const QString&, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap&, int) {
        shown.push_back({application, summary, body, actions});
        ids.push_back(uint(100 + ids.size()));
        return ids.back();
    }
    QStringList GetCapabilities() { return {"actions", "body"}; }
};

class NotificationServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { linux_tests::PrivateBus::address(); }

    // Puts the fake server on the bus under the well-known name.
    void startServer() {
        serverBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QString::fromStdString(linux_tests::PrivateBus::address()), "fake-notifications"));
        ASSERT_TRUE(serverBus->registerObject(FreedesktopNotifications::kPath, &server,
                                              QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serverBus->registerService(FreedesktopNotifications::kService));
    }
    void TearDown() override {
        if (serverBus) {
            serverBus->unregisterService(FreedesktopNotifications::kService);
            serverBus.reset();
            QDBusConnection::disconnectFromBus("fake-notifications");
        }
    }
    // A signal from the server, as when the user presses a button or the bubble goes.
    void emitSignal(const char* member, uint id, const QVariant& second) {
        QDBusMessage signal = QDBusMessage::createSignal(
            FreedesktopNotifications::kPath, FreedesktopNotifications::kInterface, member);
        signal << id << second;
        ASSERT_TRUE(serverBus->send(signal));
    }

    FakeNotificationServer server;
    std::unique_ptr<QDBusConnection> serverBus;
};

} // namespace

TEST_F(NotificationServerTest, ADueReviewIsAskedAsANotificationWhoseRateButtonOpensTheStore) {
    startServer();
    auto t = testing_support::makeTestPlatform();
    t.platform->userNotifications = std::make_shared<FreedesktopNotifications>();
    t.platform->defaults->setObject(t.clock.date, keys::ReviewPromptNextDate);
    t.clock.advance(60);
    AppDelegate delegate;
    delegate.menuDidClose();
    t.queue.runPending();

    ASSERT_TRUE(linux_tests::waitUntil([&] { return !server.shown.empty(); }, generous));
    const auto& shown = server.shown.at(0);
    EXPECT_EQ(shown.application.toStdString(), "Tolvane");
    EXPECT_EQ(shown.summary.toStdString(), "Enjoying Tolvane?");
    EXPECT_EQ(shown.actions, (QStringList{"rate", "Rate"}));
    EXPECT_TRUE(t.workspace.openedURLs.empty());

    emitSignal("ActionInvoked", server.ids.at(0), QString("rate"));
    ASSERT_TRUE(linux_tests::waitUntil([&] { return !t.workspace.openedURLs.empty(); }, generous));
    EXPECT_EQ(t.workspace.openedURLs, std::vector<std::string>{links::storePage()});
}

TEST_F(NotificationServerTest, EachButtonAnswersOnceAndOnlyForItsOwnNotification) {
    startServer();
    FreedesktopNotifications notifications;
    ASSERT_TRUE(notifications.isAvailable());
    std::map<std::string, std::vector<std::string>> answers;
    auto deliver = [&](const std::string& name) {
        notifications.deliver(
            {name, "", {{"rate", "Rate"}}},
            [&answers, name](const std::string& action) { answers[name].push_back(action); });
    };
    deliver("first");
    deliver("second");
    ASSERT_TRUE(linux_tests::waitUntil([&] { return server.ids.size() == 2; }, generous));
    const uint first = server.ids[0], second = server.ids[1];

    emitSignal("ActionInvoked", 999, QString("rate")); // nobody's
    emitSignal("ActionInvoked", first, QString("rate"));
    emitSignal("ActionInvoked", first, QString("rate"));  // already answered
    emitSignal("NotificationClosed", second, uint(2));    // dismissed by the user
    emitSignal("ActionInvoked", second, QString("rate")); // after it went
    // Signals of one sender arrive in order: once this one is in, all before it are.
    deliver("marker");
    ASSERT_TRUE(linux_tests::waitUntil([&] { return server.ids.size() == 3; }, generous));
    emitSignal("ActionInvoked", server.ids[2], QString("rate"));
    ASSERT_TRUE(linux_tests::waitUntil([&] { return answers.count("marker") == 1; }, generous));

    EXPECT_EQ(answers["first"], std::vector<std::string>{"rate"});
    EXPECT_TRUE(answers["second"].empty());
}

TEST_F(NotificationServerTest, WithoutAServerNothingIsSentAndNothingFails) {
    FreedesktopNotifications notifications;
    EXPECT_FALSE(notifications.isAvailable());
    bool answered = false;
    notifications.deliver({"Enjoying Tolvane?", "", {{"rate", "Rate"}}},
                          [&](const std::string&) { answered = true; });
    // A server that comes later sees nothing of the dropped notification.
    startServer();
    FreedesktopNotifications later;
    later.deliver({"marker", "", {}}, nullptr);
    ASSERT_TRUE(linux_tests::waitUntil([&] { return !server.shown.empty(); }, generous));
    ASSERT_EQ(server.shown.size(), 1u);
    EXPECT_EQ(server.shown[0].summary.toStdString(), "marker");
    EXPECT_FALSE(answered);
}

#include "NotificationServerTest.moc"
