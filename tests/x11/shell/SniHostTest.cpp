// The tray on desktops with a StatusNotifierWatcher: the icon is a StatusNotifierItem and the
// desktop draws the menu itself from DBusMenu. Qt picks XEmbed or StatusNotifierItem once per
// process, so the program runs in a child process (the status-notifier helper) on a private bus
// where this file's own watcher is waiting; the child then plays the desktop's host against its
// own icon.
#include "support/TempDir.h"
#include "x11/support/X11Support.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QGuiApplication>
#include <QObject>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

bool haveDisplay() {
    return std::getenv("DISPLAY") && QGuiApplication::platformName() == "xcb";
}

} // namespace

// The desktop's side of the tray protocol, as little of it as a StatusNotifierItem needs.
class FakeStatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)

public:
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredItems() const { return items_; }

public slots:
    // An item names its bus service, or an object path on the caller's connection.
    void RegisterStatusNotifierItem(const QString& serviceOrPath, const QDBusMessage& message) {
        const QString entry = serviceOrPath.startsWith(QLatin1Char('/'))
                                  ? message.service() + serviceOrPath
                                  : serviceOrPath;
        if (!items_.contains(entry))
            items_.append(entry);
        emit StatusNotifierItemRegistered(entry);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& item);

private:
    QStringList items_;
};

namespace {

class shell_sni : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveDisplay())
            GTEST_SKIP() << "needs an X server";
    }
};

// The parent's side: a private bus with the watcher on it, and the program in a child process
// running the program side named by `test`.
void runProgramSide(const QString& test) {
    testing_support::TempDir dir;
    fx::PrivateBus privateBus(dir.path());
    const QString address = privateBus.address();
    ASSERT_FALSE(address.isEmpty()) << "the private dbus-daemon did not start";

    const QString connectionName = QStringLiteral("tolvane-sni-watcher");
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName);
        ASSERT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
        FakeStatusNotifierWatcher watcher;
        ASSERT_TRUE(bus.registerObject(watcherPath, &watcher,
                                       QDBusConnection::ExportAllSlots |
                                           QDBusConnection::ExportAllSignals |
                                           QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(bus.registerService(watcherService));

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(TOLVANE_SNI_HELPER, QStringList{"--gtest_filter=shell_sni." + test});
        ASSERT_TRUE(child.waitForStarted(5000));
        // The watcher answers in this event loop while the child runs.
        const bool ended =
            fx::waitUntil([&] { return child.state() == QProcess::NotRunning; }, 60000);
        if (!ended) {
            child.kill();
            child.waitForFinished(2000);
        }
        const std::string output = child.readAll().toStdString();
        EXPECT_TRUE(ended) << "the child did not finish\n" << output;
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
        EXPECT_EQ(child.exitCode(), 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        EXPECT_EQ(output.find("[  SKIPPED ]"), std::string::npos) << output;
        bus.unregisterService(watcherService);
        bus.unregisterObject(watcherPath);
    }
    QDBusConnection::disconnectFromBus(connectionName);
}

TEST_F(shell_sni, DesktopDrawnMenuIsBuiltAfreshAtEveryOpening) {
    runProgramSide("ProgramSide");
}

// With 500 applications, a panel that opens every submenu sees at each moment what a full
// rebuild of the menu gives: after installs and removals, and when a feature changes between
// the opening of the root and of its submenu.
TEST_F(shell_sni, EverySubmenuOfManyApplicationsShowsWhatAFullRebuildGives) {
    runProgramSide("ManyApplicationsProgramSide");
}

} // namespace

#include "SniHostTest.moc"
