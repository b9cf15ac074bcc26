// A desktop without a tray: the program says so, shows its icon once a tray starts, and a second
// start opens its menu at the pointer. The desktop without a tray is an X server of this test's
// own with a private bus; the program runs in a child process there.
#include "app/AppDelegate.h"
#include "x11/support/X11Support.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "platform/linux/SessionBus.h"
#include "platform/linux/SingleInstance.h"
#include "platform/qt/QtStatusItem.h"
#include "platform/qt/QtTimers.h"
#include "support/TestPlatform.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

static void registerNoTrayResources() {
    Q_INIT_RESOURCE(resources);
}

namespace {

constexpr const char* ChildVariable = "TOLVANE_NO_TRAY_CHILD";
const char* const noTrayTitle = "Your desktop shows no tray icons";

bool inChild() {
    return std::getenv(ChildVariable) != nullptr;
}

QWidget* trayIconWidget() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (std::strcmp(w->metaObject()->className(), "QSystemTrayIconSys") == 0)
            return w;
    return nullptr;
}

// The X parent of a window: the root until a tray embeds it.
unsigned parentOf(platform::x11::XcbConnection& c, unsigned window) {
    auto tree = c.wait<xcb_query_tree_reply>(c.send(xcb_query_tree(c.get(), window)));
    return tree ? tree->parent : 0;
}

std::unique_ptr<platform::x11::XcbConnection> qtConnection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return platform::x11::XcbConnection::wrap(x11 ? x11->connection() : nullptr, 0);
}

std::size_t noTrayAlerts(const testing_support::TestPlatform& t) {
    std::size_t n = 0;
    for (const auto& alert : t.modal.alerts)
        n += alert.messageText == noTrayTitle ? 1 : 0;
    return n;
}

TEST(shell_NoTray, WithATrayTheIconShowsAndNoAlertFollows) {
    if (!fx::haveDisplay() || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X server";
    if (inChild())
        GTEST_SKIP() << "runs in the parent only";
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
    EXPECT_EQ(noTrayAlerts(t), 0u) << "an alert about a tray that is there";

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
    if (inChild())
        GTEST_SKIP() << "runs in the parent only";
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
    child.start("dbus-run-session", {"--", QCoreApplication::applicationFilePath(),
                                     "--gtest_filter=shell_NoTrayChild.*"});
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

TEST(shell_NoTrayChild, AlertTrayAndSecondStart) {
    if (!inChild())
        GTEST_SKIP() << "runs on the private desktop of WithoutATrayTheUserIsTold...";
    registerNoTrayResources();
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "this desktop should have no tray";
    auto t = testing_support::makeTestPlatform();
    t.platform->statusBar = std::make_shared<platform::qtbackend::QtStatusBar>();
    // The grace time passes for real.
    t.platform->mainQueue = std::make_shared<platform::qtbackend::QtMainQueue>();
    t.platform->defaults->setBool(true, "StartMessageAlertSuppression");
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    auto* item = dynamic_cast<platform::qtbackend::QtStatusItem*>(delegate.statusItem.get());
    ASSERT_TRUE(item);
    ASSERT_FALSE(item->hostRendersMenu());
    EXPECT_FALSE(item->isShownInTray());

    ASSERT_TRUE(fx::waitUntil([&] { return noTrayAlerts(t) > 0; }, 30000))
        << "no alert about the missing tray";
    fx::settle(200);
    ASSERT_EQ(t.modal.alerts.size(), 1u) << "told once, and nothing else";
    EXPECT_EQ(t.modal.alerts[0].messageText, noTrayTitle);
    EXPECT_NE(t.modal.alerts[0].informativeText.find("start Tolvane again"), std::string::npos);
    EXPECT_EQ(t.modal.alerts[0].buttons, std::vector<std::string>{"OK"});

    // A tray that starts later takes the icon.
    QProcess tray;
    tray.start("trayer",
               {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"});
    ASSERT_TRUE(tray.waitForStarted(5000));
    auto stopTray = std::unique_ptr<QProcess, void (*)(QProcess*)>(&tray, [](QProcess* p) {
        p->terminate();
        if (!p->waitForFinished(3000))
            p->kill();
        p->waitForFinished(3000);
    });
    auto x = qtConnection();
    ASSERT_TRUE(x);
    EXPECT_TRUE(fx::waitUntil(
        [&] {
            QWidget* icon = trayIconWidget();
            return item->isShownInTray() && icon &&
                   parentOf(*x, unsigned(icon->winId())) != x->root();
        },
        20000))
        << "the icon never went into the tray that started";

    // A second start of the program opens this one's menu at the pointer and ends.
    ASSERT_TRUE(platform::linuxbackend::claimSingleInstance("com.drevalo.Tolvane"));
    platform::linuxbackend::ReopenListener listener(
        [&delegate] { delegate.applicationShouldHandleReopen(); });
    ASSERT_TRUE(listener.isListening());
    fx::run("xdotool", {"mousemove", "300", "200"});
    ASSERT_TRUE(fx::waitUntil([] { return QCursor::pos() == QPoint(300, 200); }));

    struct Shown {
        QStringList rows;
        QPoint topLeft;
    };
    std::optional<Shown> shown;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible() || shown)
            return;
        shown.emplace();
        for (QAction* action : menu->actions())
            shown->rows << (action->isSeparator() ? QStringLiteral("-") : action->text());
        shown->topLeft = menu->geometry().topLeft();
        menu->close();
    });
    watch.start();
    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QString::fromLocal8Bit(std::getenv(ChildVariable)), QStringList{});
    ASSERT_TRUE(second.waitForStarted(5000));
    EXPECT_TRUE(fx::waitUntil([&] { return shown.has_value(); }, 20000)) << "no menu appeared";
    EXPECT_TRUE(fx::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 20000))
        << "the second start did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    watch.stop();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->rows.size(), 21);
    EXPECT_TRUE(shown->rows.contains("Prevent Sleep"));
    EXPECT_EQ(shown->rows.value(20), "Quit");
    EXPECT_LE((shown->topLeft - QPoint(300, 200)).manhattanLength(), 4)
        << "the menu opened at " << shown->topLeft.x() << "," << shown->topLeft.y();
    EXPECT_TRUE(fx::waitUntil([&] { return item->openMenu() == nullptr; }));
    EXPECT_EQ(noTrayAlerts(t), 1u);
}

} // namespace
