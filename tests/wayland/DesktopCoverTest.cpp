#include "wayland/WaylandSupport.h"

#include "app/AppDelegate.h"
#include "platform/Menu.h"
#include "platform/wayland/SwayWindowServer.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandLimits.h"
#include "platform/wayland/WaylandWindows.h"
#include "settings/PreferenceKeys.h"
#include "support/TestPlatform.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace k = keys;
namespace wlb = platform::wayland;

// The quarters of the first picture, as they lie on the 1280x800 output.
const QRgb topLeft = qRgb(200, 30, 30), topRight = qRgb(30, 160, 40),
           bottomLeft = qRgb(40, 60, 210), bottomRight = qRgb(230, 200, 20);
const QRgb second = qRgb(180, 40, 170);

bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 &&
           std::abs(qBlue(a) - qBlue(b)) <= 2;
}

std::string hex(QRgb pixel) {
    std::ostringstream s;
    s << std::hex << (pixel & 0xffffff);
    return s.str();
}

// The places of the desktop read: one in each quarter, away from the floating window.
struct Spot {
    int x, y;
    QRgb first;
};
const std::vector<Spot> spots{
    {1100, 100, topRight}, {1100, 700, bottomRight}, {100, 700, bottomLeft}, {60, 80, topLeft}};

// Waits until every spot of the desktop shows the first picture's colour there (or, with
// `colour`, that one colour); `seen` tells what the last screenshot showed.
bool desktopShows(std::optional<QRgb> colour, std::string& seen, int milliseconds = 15000) {
    return wl::waitUntil(
        [&] {
            const QImage shot = wl::screenshot();
            if (shot.isNull())
                return false;
            seen.clear();
            bool all = true;
            for (const Spot& s : spots) {
                const QRgb p = shot.pixel(s.x, s.y);
                seen += hex(p) + " ";
                all = all && near(p, colour.value_or(s.first));
            }
            return all;
        },
        milliseconds);
}

// The program's Wayland backends on the headless sway, with the desktop's picture set through
// sway (swaybg draws it) and a floating window of another application over part of it.
class WlDesktopCover : public ::testing::Test {
protected:
    void SetUp() override {
        if (!wl::haveSway())
            GTEST_SKIP() << "needs the headless sway of scripts/wayland-session.sh";
        // sway's user reads the pictures.
        ::chmod(dir.path().c_str(), 0755);
        QImage first(640, 400, QImage::Format_RGB32);
        QPainter painter(&first);
        painter.fillRect(0, 0, 320, 200, QColor(topLeft));
        painter.fillRect(320, 0, 320, 200, QColor(topRight));
        painter.fillRect(0, 200, 320, 200, QColor(bottomLeft));
        painter.fillRect(320, 200, 320, 200, QColor(bottomRight));
        painter.end();
        ASSERT_TRUE(first.save(QString::fromStdString(firstPicture)));
        QImage other(64, 64, QImage::Format_RGB32);
        other.fill(QColor(second));
        ASSERT_TRUE(other.save(QString::fromStdString(secondPicture)));
        for (const auto& file : {firstPicture, secondPicture})
            ::chmod(file.c_str(), 0644);
        ASSERT_TRUE(
            wl::sway({"output", "HEADLESS-1", "bg", QString::fromStdString(firstPicture), "fill"}));
        std::string seen;
        ASSERT_TRUE(desktopShows(std::nullopt, seen)) << "swaybg did not show it: " << seen;

        connection = std::make_shared<wlb::WaylandConnection>();
        ASSERT_TRUE(connection->isConnected());
        server = std::make_shared<wlb::SwayWindowServer>();
        ASSERT_TRUE(server->isAvailable());
        t.platform->windowServer = server;
        t.platform->windows = std::make_shared<wlb::WaylandWindowFactory>(connection, server);
        auto limits = std::make_shared<wlb::WaylandLimits>(connection, [] { return false; });
        limits->setWindowListReady([s = server] { return s->isAvailable(); });
        t.platform->limits = limits;
        t.platform->defaults->setBool(true, k::StartMessageAlertSuppression);
    }

    void TearDown() override {
        // The next test finds sway's desktop as the session made it.
        wl::sway({"output", "HEADLESS-1", "bg", "#333333", "solid_color"});
    }

    void chooseEnable(AppDelegate& app) {
        app.mainMenu = std::make_shared<platform::Menu>();
        app.buildHideDesktopIconsMenu(false);
        auto* row = app.mainMenu->itemAtIndex(0).submenu->itemWithTitle("Enable");
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(app.performAction(*row));
    }

    testing_support::TestPlatform t = testing_support::makeTestPlatform();
    testing_support::TempDir dir;
    const std::string firstPicture = dir / "first.png";
    const std::string secondPicture = dir / "second.png";
    std::shared_ptr<wlb::WaylandConnection> connection;
    std::shared_ptr<wlb::SwayWindowServer> server;
};

// The cover shows exactly the picture sway's background shows, on the bottom layer: it stays
// when the background underneath changes, another application's window and the bar stay above
// it, and switching off uncovers the desktop.
TEST_F(WlDesktopCover, TheCoverShowsSwaysPictureBelowTheWindows) {
    // The windows of earlier tests are gone from the layout first.
    ASSERT_TRUE(wl::waitUntil([] { return wl::swayWindows().find("pid=") == std::string::npos; }))
        << wl::swayWindows();
    auto client = wl::startWhiteClient(dir / "presses");
    ASSERT_TRUE(wl::waitUntil(
        [&] { return !wl::swayWindowsOf(client->process().processId()).empty(); }, 20000));
    const QString match = QString("[pid=%1]").arg(client->process().processId());
    ASSERT_TRUE(wl::sway({match, "floating", "enable"}));
    // The client may still settle its own size after it floats: placed again until it stays.
    std::string seen;
    const bool placed = wl::waitUntil(
        [&] {
            wl::sway({match, "resize", "set", "400", "300"});
            wl::sway({match, "move", "position", "440", "250"});
            wl::settle(100);
            return wl::screenshot().pixel(640, 400) == qRgb(255, 255, 255) &&
                   desktopShows(std::nullopt, seen, 0);
        },
        10000);
    ASSERT_TRUE(placed) << "the window is not where it was put: " << seen << "\n"
                        << wl::swayWindows();
    const QImage before = wl::screenshot();

    AppDelegate app;
    app.applicationDidFinishLaunching();
    chooseEnable(app);
    ASSERT_TRUE(t.platform->defaults->boolForKey(k::HideDesktopIconsEnabled));
    ASSERT_TRUE(app.hideDesktopIconsWindow);
    auto* cover = dynamic_cast<wlb::LayerOverlayWindow*>(app.hideDesktopIconsWindow.get());
    ASSERT_NE(cover, nullptr);
    ASSERT_TRUE(wl::waitUntil([&] { return cover->surfaceCount() == 1; }));

    // What shows now is the cover: the background beneath it changes, the desktop does not.
    ASSERT_TRUE(
        wl::sway({"output", "HEADLESS-1", "bg", QString::fromStdString(secondPicture), "fill"}));
    wl::settle(1000);
    EXPECT_TRUE(desktopShows(std::nullopt, seen))
        << "the cover does not show the picture: " << seen;
    const QImage covered = wl::screenshot();
    EXPECT_EQ(covered.pixel(640, 400), qRgb(255, 255, 255)) << "the window went below the cover";
    EXPECT_EQ(covered.pixel(640, 10), before.pixel(640, 10)) << "the cover went over the bar";

    chooseEnable(app);
    EXPECT_FALSE(t.platform->defaults->boolForKey(k::HideDesktopIconsEnabled));
    EXPECT_TRUE(desktopShows(second, seen)) << "the desktop stayed covered: " << seen;
}

} // namespace
