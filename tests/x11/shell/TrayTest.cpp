#include "x11/support/X11Support.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtStatusItem.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

// The tray image is a resource of a static library: register it explicitly.
static void registerResources() {
    Q_INIT_RESOURCE(resources);
}

namespace {

using platform::Menu;
using platform::MenuItem;

xcb_connection_t* connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t parentOf(xcb_window_t window) {
    auto reply = xcb_query_tree_reply(connection(), xcb_query_tree(connection(), window), nullptr);
    xcb_window_t parent = reply ? reply->parent : 0;
    std::free(reply);
    return parent;
}

xcb_window_t rootWindow() {
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

// Where the X server has the window now, in root coordinates.
QPoint rootPosition(xcb_window_t window) {
    auto reply = xcb_translate_coordinates_reply(
        connection(), xcb_translate_coordinates(connection(), window, rootWindow(), 0, 0), nullptr);
    QPoint p = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
    std::free(reply);
    return p;
}

// The deepest window under the pointer.
xcb_window_t windowUnderPointer() {
    xcb_window_t window = rootWindow();
    for (int depth = 0; depth < 10; ++depth) {
        auto reply =
            xcb_query_pointer_reply(connection(), xcb_query_pointer(connection(), window), nullptr);
        const xcb_window_t child = reply ? reply->child : xcb_window_t(XCB_WINDOW_NONE);
        std::free(reply);
        if (child == XCB_WINDOW_NONE)
            break;
        window = child;
    }
    return window;
}

xcb_atom_t atom(const char* name) {
    auto reply = xcb_intern_atom_reply(
        connection(), xcb_intern_atom(connection(), 0, uint16_t(std::strlen(name)), name), nullptr);
    xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

bool hasState(xcb_window_t window, xcb_atom_t state) {
    auto reply = xcb_get_property_reply(
        connection(),
        xcb_get_property(connection(), 0, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
        nullptr);
    bool found = false;
    if (reply && reply->format == 32) {
        auto* atoms = static_cast<xcb_atom_t*>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
            found = found || atoms[i] == state;
    }
    std::free(reply);
    return found;
}

// The widget Qt made to carry the tray icon.
QWidget* trayIconWidget() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (std::strcmp(w->metaObject()->className(), "QSystemTrayIconSys") == 0)
            return w;
    return nullptr;
}

class ShellTray : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X server";
        registerResources();
    }
};

TEST_F(ShellTray, IconEmbedsInTheTrayAndEitherClickOpensAFreshlyBuiltMenu) {
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    platform::qtbackend::QtStatusItem item;
    ASSERT_FALSE(item.hostRendersMenu()) << "an XEmbed tray is expected here";
    auto* button = item.button();
    ASSERT_TRUE(button);
    button->setImage("StatusBarButtonImage", true);
    ASSERT_TRUE(button->hasImage());
    button->sendActionOn(20);

    int builds = 0;
    button->setAction([&] {
        ++builds;
        auto menu = std::make_shared<Menu>();
        menu->addItem(MenuItem("Build " + std::to_string(builds), ""));
        menu->addItem(MenuItem("Quit", "terminate:"));
        item.popUpMenu(menu, {-11, 29});
    });

    ASSERT_TRUE(fx::waitUntil([&] { return !item.trayIcon()->geometry().isEmpty(); }))
        << "the icon never got a place in the tray";
    QWidget* icon = trayIconWidget();
    ASSERT_TRUE(icon);
    ASSERT_TRUE(fx::waitUntil([&] {
        return parentOf(xcb_window_t(icon->winId())) != rootWindow();
    })) << "the tray did not take the icon window";
    // Qt learns the icon's place from the tray a moment after the reparenting.
    ASSERT_TRUE(fx::waitUntil([&] {
        return item.trayIcon()->geometry().topLeft() == rootPosition(xcb_window_t(icon->winId()));
    })) << "Qt's idea of the icon's place never matched the X server's";

    for (const char* mouseButton : {"1", "3"}) {
        SCOPED_TRACE(std::string("button ") + mouseButton);
        const int before = builds;
        QString shownTitle;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            shownTitle = menu->actions().value(0) ? menu->actions()[0]->text() : QString("?");
            menu->close();
        });
        watch.start();
        // The tray may still be laying out its icons: click once the pointer is over the icon.
        ASSERT_TRUE(fx::waitUntil([&] {
            const QPoint centre = item.trayIcon()->geometry().center();
            QProcess::execute(
                "xdotool", {"mousemove", QString::number(centre.x()), QString::number(centre.y())});
            return windowUnderPointer() == xcb_window_t(icon->winId());
        })) << "the pointer never got over the icon";
        ASSERT_EQ(QProcess::execute("xdotool", {"click", mouseButton}), 0);
        EXPECT_TRUE(fx::waitUntil([&] { return !shownTitle.isEmpty(); })) << "no menu appeared";
        EXPECT_EQ(builds, before + 1);
        EXPECT_EQ(shownTitle, QString("Build %1").arg(before + 1));
        watch.stop();
        fx::waitUntil([&] { return item.openMenu() == nullptr; }, 2000);
    }
}

TEST_F(ShellTray, AccessoryWindowsStayOutOfTheTaskbar) {
    platform::qtbackend::QtApplication app;
    ASSERT_EQ(app.activationPolicy(), platform::ActivationPolicy::Accessory);
    const xcb_atom_t skip = atom("_NET_WM_STATE_SKIP_TASKBAR");
    QWidget window;
    window.setWindowTitle("Preferences");
    window.resize(200, 120);
    window.show();
    const auto id = xcb_window_t(window.winId());
    EXPECT_TRUE(fx::waitUntil([&] { return hasState(id, skip); })) << "shown as accessory";

    app.setActivationPolicy(platform::ActivationPolicy::Regular);
    EXPECT_TRUE(fx::waitUntil([&] { return !hasState(id, skip); })) << "regular: in the taskbar";
    app.setActivationPolicy(platform::ActivationPolicy::Accessory);
    EXPECT_TRUE(fx::waitUntil([&] { return hasState(id, skip); })) << "accessory again";
}

} // namespace
