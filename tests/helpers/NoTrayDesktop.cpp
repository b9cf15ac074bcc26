// The program's side of a desktop without a tray, run by the no-tray test on its private X
// server and bus: the user is told once, a tray that starts later takes the icon, and a second
// start of the program (TOLVANE_NO_TRAY_CHILD names it) opens the menu at the pointer.
#include "app/AppDelegate.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "platform/linux/SessionBus.h"
#include "platform/linux/SingleInstance.h"
#include "platform/qt/QtStatusItem.h"
#include "platform/qt/QtTimers.h"
#include "support/ParentDeath.h"
#include "support/TestPlatform.h"
#include "x11/shell/NoTrayAlerts.h"
#include "x11/support/X11Support.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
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

using no_tray::ChildVariable;
const bool endsWithParent = (testing_support::endWithParent(), true);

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

TEST(shell_NoTrayChild, AlertTrayAndSecondStart) {
    ASSERT_TRUE(std::getenv(ChildVariable)) << "the program to start again is not named";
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

    ASSERT_TRUE(fx::waitUntil([&] { return no_tray::alerts(t) > 0; }, 30000))
        << "no alert about the missing tray";
    fx::settle(200);
    ASSERT_EQ(t.modal.alerts.size(), 1u) << "told once, and nothing else";
    EXPECT_EQ(t.modal.alerts[0].messageText, no_tray::Title);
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
    EXPECT_EQ(no_tray::alerts(t), 1u);
}

} // namespace
