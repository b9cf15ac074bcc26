// The program started on a desktop with no tray, and a StatusNotifierItem host arrives later (a
// tray extension switched on): Qt settles the kind of tray once per process, so the program
// starts afresh and its new process shows the icon there. The real program runs on an X server
// and a bus of this test's own.
#include "platform/UserDefaults.h"
#include "support/TempDir.h"
#include "x11/support/X11Support.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>

// The desktop's side: a watcher with a host, recording who registers an item.
class RestartTestWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)

public:
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredItems() const { return items; }
    QStringList items;
    QStringList senders;

public slots:
    void RegisterStatusNotifierItem(const QString& serviceOrPath, const QDBusMessage& message) {
        items.append(serviceOrPath);
        senders.append(message.service());
    }
    void RegisterStatusNotifierHost(const QString&) {}
};

namespace {

const QString programName = QStringLiteral("com.drevalo.Tolvane");

void stop(QProcess* process) {
    process->terminate();
    if (!process->waitForFinished(3000))
        process->kill();
    process->waitForFinished(3000);
}

TEST(shell_TrayRestart, AHostThatArrivesLaterGetsTheIconFromAFreshStart) {
    if (!fx::haveDisplay())
        GTEST_SKIP() << "needs an X server";
    const QString program =
        QFileInfo(QCoreApplication::applicationDirPath() + "/../tolvane").canonicalFilePath();
    ASSERT_FALSE(program.isEmpty()) << "the program is built beside the tests";
    testing_support::TempDir dir;

    QProcess server;
    server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"});
    std::string number;
    fx::waitUntil(
        [&] {
            number += server.readAllStandardOutput().toStdString();
            return number.find('\n') != std::string::npos || server.state() == QProcess::NotRunning;
        },
        10000);
    ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb did not start";
    auto stopServer = std::unique_ptr<QProcess, void (*)(QProcess*)>(&server, stop);

    fx::PrivateBus privateBus(dir.path());
    const QString address = privateBus.address();
    ASSERT_FALSE(address.isEmpty()) << "the private dbus-daemon did not start";

    // The welcome alert is silenced: the launch runs straight through.
    dir.makeDir("config");
    platform::UserDefaults(dir / "config/com.drevalo.Tolvane.plist")
        .setBool(true, "StartMessageAlertSuppression");

    const QString connectionName = QStringLiteral("tolvane-restart-desktop");
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName);
        ASSERT_TRUE(bus.isConnected());
        auto ownerPid = [&]() -> qint64 {
            const auto reply = bus.interface()->servicePid(programName);
            return reply.isValid() ? qint64(reply.value()) : -1;
        };

        QProcess first;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY",
                           ":" + QString::fromStdString(number.substr(0, number.find('\n'))));
        environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(dir / "config"));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        first.setProcessEnvironment(environment);
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(program, QStringList{});
        ASSERT_TRUE(first.waitForStarted(5000));
        auto stopFirst = std::unique_ptr<QProcess, void (*)(QProcess*)>(&first, stop);
        ASSERT_TRUE(fx::waitUntil([&] { return ownerPid() == first.processId(); }, 20000))
            << "the program never took its bus name";
        // It answers a second start once its tray icon exists, so the kind of tray is settled
        // by then: the host below comes later.
        ASSERT_TRUE(fx::waitUntil(
            [&] {
                const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
                    programName, "/com/drevalo/Tolvane", "org.freedesktop.DBus.Introspectable",
                    "Introspect"));
                return reply.type() == QDBusMessage::ReplyMessage &&
                       reply.arguments().value(0).toString().contains(programName);
            },
            20000))
            << "the program never got as far as its tray icon";

        RestartTestWatcher watcher;
        ASSERT_TRUE(bus.registerObject("/StatusNotifierWatcher", &watcher,
                                       QDBusConnection::ExportAllSlots |
                                           QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(bus.registerService("org.kde.StatusNotifierWatcher"));

        EXPECT_TRUE(fx::waitUntil([&] { return first.state() == QProcess::NotRunning; }, 20000))
            << "the first process did not make way\n"
            << first.readAll().toStdString();
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.exitCode(), 0);
        qint64 next = -1;
        EXPECT_TRUE(fx::waitUntil(
            [&] {
                next = ownerPid();
                return next > 0 && next != first.processId();
            },
            20000))
            << "no fresh start took the program's name";
        EXPECT_TRUE(fx::waitUntil([&] { return !watcher.items.isEmpty(); }, 20000))
            << "the fresh start never showed its icon to the host";
        if (next > 0 && !watcher.senders.isEmpty()) {
            const auto sender = bus.interface()->servicePid(watcher.senders.constFirst());
            EXPECT_TRUE(sender.isValid() && qint64(sender.value()) == next)
                << "the icon came from another process than the fresh start";
        }
        if (next > 0 && next != first.processId()) {
            ::kill(pid_t(next), SIGTERM);
            fx::waitUntil([&] { return ownerPid() < 0; }, 10000);
        }
        bus.unregisterService("org.kde.StatusNotifierWatcher");
        bus.unregisterObject("/StatusNotifierWatcher");
    }
    QDBusConnection::disconnectFromBus(connectionName);
}

} // namespace

#include "TrayRestartTest.moc"
