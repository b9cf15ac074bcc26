#include "x11/support/X11Support.h"

#include "uninstaller/UninstallerFixture.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <cstdlib>
#include <set>

namespace {

// The uninstaller window under a real window manager: shown, titled, kept at its size, its list
// drawn. With TOLVANE_UNINSTALL_SHOT set, a picture of the screen is written there.
TEST(UninstallerWindowX11, ShowsTheReviewListUnderTheWindowManager) {
    if (!fx::haveDisplay())
        GTEST_SKIP() << "no X server";
    UninstallerFixture f;
    auto* c = f.openAndWait(f.bundle);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(c, 20000));
    EXPECT_EQ(c->windowHandle()->title().toStdString(), "Uninstall PaintPro.app");
    EXPECT_EQ(c->numberOfRowsInTableView(), 4);

    // The window manager cannot resize it.
    const QSize size = c->size();
    c->windowHandle()->resize(size + QSize(200, 150));
    QCoreApplication::processEvents();
    EXPECT_EQ(c->size(), size);

    // The list is really drawn: the window's pixels on screen are not one flat colour.
    QImage shot;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            shot = QGuiApplication::primaryScreen()->grabWindow(c->winId()).toImage();
            std::set<QRgb> colours;
            for (int y = 0; y < shot.height(); y += 7)
                for (int x = 0; x < shot.width(); x += 7)
                    colours.insert(shot.pixel(x, y));
            return colours.size() > 8;
        },
        20000));
    if (const char* path = std::getenv("TOLVANE_UNINSTALL_SHOT")) {
        const std::string command = std::string("import -window root '") + path + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
}

} // namespace
