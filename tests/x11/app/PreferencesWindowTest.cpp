// The preferences pane under a real window manager: a fixed-size window titled "Preferences"
// whose switch, clicked through the X server, writes the autostart entry, and whose close
// through the window manager gives the pane up.

#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "platform/linux/XdgAutostartLoginItems.h"
#include "settings/PreferenceKeys.h"
#include "support/TestPlatform.h"
#include "ui/DVSwitchButton.h"

#include <QGuiApplication>
#include <QProcess>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>

namespace {

bool waitFor(const std::function<bool()>& condition, int milliseconds = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return true;
}

std::string run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // The event loop keeps turning while the tool talks to the X server about our window.
    waitFor([&] { return process.state() == QProcess::NotRunning; }, 20000);
    return process.readAllStandardOutput().toStdString();
}

std::string windowId(const QWidget* window) {
    return std::to_string(window->winId());
}

} // namespace

TEST(PreferencesWindow, IsFixedTitledAndWorksThroughTheWindowManager) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    auto t = testing_support::makeTestPlatform();
    const std::string autostart = t.dir / "config/autostart";
    t.platform->loginItems = std::make_shared<platform::linuxbackend::XdgAutostartLoginItems>(
        autostart, "/usr/bin/tolvane-launcher");
    AppDelegate delegate;
    platform::MenuItem row("Preferences", "displayPreferences:");
    ASSERT_TRUE(delegate.performAction(row));
    auto* pane = static_cast<ViewController*>(delegate.globalPreferences);
    ASSERT_NE(pane, nullptr);
    QWidget* window = pane->view();
    ASSERT_TRUE(
        waitFor([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));

    const std::string id = windowId(window);
    const std::string hints = run("xprop", {"-id", QString::fromStdString(id), "WM_NORMAL_HINTS"});
    std::smatch minimum, maximum;
    ASSERT_TRUE(std::regex_search(hints, minimum, std::regex("minimum size: (\\d+) by (\\d+)")))
        << hints;
    ASSERT_TRUE(std::regex_search(hints, maximum, std::regex("maximum size: (\\d+) by (\\d+)")))
        << hints;
    EXPECT_EQ(minimum[1], maximum[1]) << "the window manager cannot resize it";
    EXPECT_EQ(minimum[2], maximum[2]);
    const std::string name = run("xprop", {"-id", QString::fromStdString(id), "_NET_WM_NAME"});
    EXPECT_NE(name.find("\"Preferences"), std::string::npos) << name;

    // A click on the switch, through the X server.
    DVSwitchButton* toggle = pane->launchAtLogin;
    const QPoint centre = toggle->mapToGlobal(toggle->rect().center());
    run("xdotool", {"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y()),
                    "click", "1"});
    ASSERT_TRUE(waitFor([&] { return toggle->state() == 1; })) << "the click reached the switch";
    EXPECT_TRUE(t.platform->defaults->boolForKey(keys::LaunchAtLoginEnabled));
    EXPECT_TRUE(std::filesystem::exists(autostart + "/com.drevalo.LauncherApplication.desktop"));

    // Closed the way the user closes it: the window manager asks the window to go.
    run("xdotool", {"windowactivate", "--sync", QString::fromStdString(id), "key",
                    "--clearmodifiers", "alt+F4"});
    EXPECT_TRUE(waitFor([&] { return delegate.globalPreferences == nullptr; }))
        << "the pane was given up";
    EXPECT_EQ(t.app.policy, platform::ActivationPolicy::Accessory);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
