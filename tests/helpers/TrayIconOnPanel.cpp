// The program's tray icon on the panel of a tray that a test started on an X server of its own:
// measures the icon's contrast against the panel from the screen's pixels.

#include "platform/qt/QtStatusItem.h"
#include "platform/qt/QtTrayIcon.h"
#include "x11/support/X11Support.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QWidget>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

static void registerTrayResources() {
    Q_INIT_RESOURCE(resources);
}

namespace {

// The colour the tray names for its icons, as the test hands it over (empty: none).
const char* const childVariable = "TOLVANE_TRAY_CONTRAST_CHILD";

xcb_connection_t* connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow() {
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

// The window's ancestor that is a child of the root, and its rectangle on the screen.
QRect topLevelRect(xcb_window_t window) {
    xcb_connection_t* c = connection();
    for (int depth = 0; depth < 20; ++depth) {
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (!tree)
            return {};
        const xcb_window_t parent = tree->parent;
        const xcb_window_t root = tree->root;
        std::free(tree);
        if (parent == root)
            break;
        window = parent;
    }
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!geometry)
        return {};
    const QRect rect(geometry->x, geometry->y, geometry->width, geometry->height);
    std::free(geometry);
    return rect;
}

// What the screen shows in the rectangle.
QImage screenPixels(const QRect& rect) {
    xcb_connection_t* c = connection();
    auto* reply = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, rootWindow(), int16_t(rect.x()),
                      int16_t(rect.y()), uint16_t(rect.width()), uint16_t(rect.height()), ~0u),
        nullptr);
    if (!reply)
        return {};
    QImage image(rect.size(), QImage::Format_RGB32);
    std::memcpy(image.bits(), xcb_get_image_data(reply),
                std::min<std::size_t>(image.sizeInBytes(), xcb_get_image_data_length(reply)));
    std::free(reply);
    return image;
}

QWidget* trayIconWidget() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (std::strcmp(w->metaObject()->className(), "QSystemTrayIconSys") == 0)
            return w;
    return nullptr;
}

xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection(), xcb_intern_atom(connection(), 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// Plays a tray that names the colour of its icons, as the system-tray protocol lets it: the
// property on the window that owns the tray's selection.
void nameTrayForeground(unsigned long rgb) {
    auto* owner = xcb_get_selection_owner_reply(
        connection(), xcb_get_selection_owner(connection(), atom("_NET_SYSTEM_TRAY_S0")), nullptr);
    ASSERT_TRUE(owner && owner->owner != XCB_WINDOW_NONE);
    uint32_t colors[12] = {};
    colors[0] = uint32_t((rgb >> 16) & 0xff) * 0x101;
    colors[1] = uint32_t((rgb >> 8) & 0xff) * 0x101;
    colors[2] = uint32_t(rgb & 0xff) * 0x101;
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, owner->owner,
                        atom("_NET_SYSTEM_TRAY_COLORS"), XCB_ATOM_CARDINAL, 32, 12, colors);
    std::free(owner);
    xcb_flush(connection());
}

// A process ended on leaving the scope.
TEST(TrayIconOnPanel, IconAgainstItsPanel) {
    registerTrayResources();
    ASSERT_TRUE(fx::waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 20000))
        << "the tray did not start";
    const char* named = std::getenv(childVariable);
    const std::string foreground = named ? named : "";
    if (!foreground.empty())
        nameTrayForeground(std::stoul(foreground, nullptr, 16));
    platform::qtbackend::QtStatusItem item;
    ASSERT_FALSE(item.hostRendersMenu());
    item.button()->setImage("StatusBarButtonImage", true);
    ASSERT_TRUE(item.button()->hasImage());
    QWidget* icon = nullptr;
    QRect iconRect;
    ASSERT_TRUE(fx::waitUntil(
        [&] {
            icon = trayIconWidget();
            if (!icon)
                return false;
            iconRect = item.trayIcon()->geometry();
            const QRect panel = topLevelRect(xcb_window_t(icon->winId()));
            return !iconRect.isEmpty() && panel != iconRect && panel.contains(iconRect);
        },
        20000))
        << "the icon never went into the tray";
    fx::settle(2000); // the tray lays out, the icon takes its colour

    // The panel's colour: the most frequent one on the panel around and under the icon.
    const QRect panelRect = topLevelRect(xcb_window_t(icon->winId()));
    const QImage panel = screenPixels(panelRect);
    ASSERT_FALSE(panel.isNull());
    std::map<QRgb, int> counts;
    for (int y = 0; y < panel.height(); ++y)
        for (int x = 0; x < panel.width(); ++x)
            ++counts[panel.pixel(x, y) | 0xff000000u];
    QRgb panelColor = 0;
    int most = 0;
    for (const auto& [color, count] : counts)
        if (count > most)
            std::tie(panelColor, most) = std::pair{color, count};

    // The glyph: the pixels of the icon that differ most from the panel, its solid inside.
    const QImage shown = screenPixels(iconRect);
    double best = 1.0;
    QRgb glyph = panelColor;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const double ratio =
                platform::qtbackend::contrastRatio(QColor(shown.pixel(x, y)), QColor(panelColor));
            if (ratio > best) {
                best = ratio;
                glyph = shown.pixel(x, y);
            }
        }
    std::printf("measured: panel #%06x, icon #%06x, contrast %.2f:1\n", panelColor & 0xffffffu,
                glyph & 0xffffffu, best);
    EXPECT_GE(best, 3.0) << "the icon does not stand out against its panel";
    if (!foreground.empty()) {
        EXPECT_EQ(glyph & 0xffffffu, std::stoul(foreground, nullptr, 16))
            << "the icon is not in the colour the tray names";
    }
}

} // namespace
