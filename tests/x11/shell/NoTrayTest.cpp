// A desktop without a tray: the program says so, shows its icon once a tray starts, and a second
// start opens its menu at the pointer. The desktop without a tray is an X server of this test's
// own with a private bus; the program runs in a child process there (the no-tray helper).
#include "app/AppDelegate.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "platform/qt/QtStatusItem.h"
#include "support/TestPlatform.h"
#include "x11/shell/NoTrayAlerts.h"
#include "x11/support/X11Support.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <memory>
#include <string>

static void registerNoTrayResources() {
    Q_INIT_RESOURCE(resources);
}

namespace {

using no_tray::ChildVariable;

TEST(shell_NoTray, WithATrayTheIconShowsAndNoAlertFollows) {
    if (!fx::haveDisplay() || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X server";
    registerNoTrayResources();
    auto t = testing_support::makeTestPlatform();
    t.platform->statusBar = std::make_shared<platform::qtbackend::QtStatusBar>();
    t.platform->defaults->setBool(true, "StartMessageAlertSuppression");
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    auto* item = dynamic_cast<platform::qtbackend::QtStatusItem*>(delegate.statusItem.get());
    ASSERT_TRUE(item);
    ASSERT_TRUE(fx::waitUntil([&] { return !item->trayIcon()->geometry().isEmpty(); }, 20000))
        << "the session's tray never took the icon";
    EXPECT_TRUE(item->isShownInTray());
    // The grace time is over once the queued check runs.
    t.queue.runPending();
    EXPECT_EQ(no_tray::alerts(t), 0u) << "an alert about a tray that is there";

    // A second start while an alert waits for its answer opens no menu beneath it.
    QMessageBox alert(QMessageBox::Warning, "Tolvane", "Waiting for an answer");
    alert.setWindowModality(Qt::ApplicationModal);
    alert.show();
    ASSERT_TRUE(fx::waitUntil([&] { return QApplication::activeModalWidget() == &alert; }));
    delegate.applicationShouldHandleReopen();
    EXPECT_EQ(item->openMenu(), nullptr);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(alert.isVisible());
    alert.close();
}

TEST(shell_NoTray, WithoutATrayTheUserIsToldAndTheProgramStaysReachable) {
    if (!fx::haveDisplay())
        GTEST_SKIP() << "needs an X server";
    const QString program =
        QFileInfo(QCoreApplication::applicationDirPath() + "/../tolvane").canonicalFilePath();
    ASSERT_FALSE(program.isEmpty()) << "the program is built beside the tests";

    QProcess server;
    server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    std::string output;
    fx::waitUntil(
        [&] {
            output += server.readAllStandardOutput().toStdString();
            return output.find('\n') != std::string::npos || server.state() == QProcess::NotRunning;
        },
        10000);
    ASSERT_NE(output.find('\n'), std::string::npos) << "Xvfb did not start";
    const QString display = ":" + QString::fromStdString(output.substr(0, output.find('\n')));
    auto stopServer = std::unique_ptr<QProcess, void (*)(QProcess*)>(&server, [](QProcess* s) {
        s->terminate();
        if (!s->waitForFinished(3000))
            s->kill();
        s->waitForFinished(3000);
    });

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert(ChildVariable, program);
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("dbus-run-session", {"--", TOLVANE_NO_TRAY_HELPER});
    ASSERT_TRUE(child.waitForStarted(5000));
    const bool ended = fx::waitUntil([&] { return child.state() == QProcess::NotRunning; }, 100000);
    if (!ended) {
        child.kill();
        child.waitForFinished(3000);
    }
    const std::string log = child.readAll().toStdString();
    EXPECT_TRUE(ended) << "the child did not finish\n" << log;
    EXPECT_EQ(child.exitCode(), 0) << log;
    EXPECT_NE(log.find("[  PASSED  ] 1 test"), std::string::npos) << log;
    EXPECT_EQ(log.find("[  SKIPPED ]"), std::string::npos) << log;
}

} // namespace
