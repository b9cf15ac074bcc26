#include "platform/qt/QtOverlayWindowPrivate.h"

#include "platform/x11/X11Overlay.h"
#include "platform/x11/X11StackingWatcher.h"
#include "platform/x11/XcbConnection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace platform::qtbackend {

using platform::x11::XcbConnection;

XcbConnection* qtConnection() {
    static std::unique_ptr<XcbConnection> wrapped = []() -> std::unique_ptr<XcbConnection> {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!app || QGuiApplication::platformName() != "xcb")
            return nullptr;
        auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11)
            return nullptr;
        int screen = 0;
        const char* display = std::getenv("DISPLAY");
        if (const char* dot = display ? std::strrchr(display, '.') : nullptr;
            dot && std::strchr(display, ':') < dot)
            screen = std::atoi(dot + 1);
        return XcbConnection::wrap(x11->connection(), screen);
    }();
    return wrapped.get();
}

std::vector<QtOverlayWindow*>& ownWindows() {
    static std::vector<QtOverlayWindow*> windows;
    return windows;
}

namespace {

// Topmost overlays go back on top; covers go back just above the desktop windows (a desktop
// window mapped later, a file manager restarting, would otherwise sit above them).
void restoreOverlayPlaces() {
    XcbConnection* c = qtConnection();
    if (!c)
        return;
    for (QtOverlayWindow* own : ownWindows())
        if (own->isShownBelowNormal())
            platform::x11::lowerAboveDesktop(*c, xcb_window_t(own->windowNumber()));
    std::vector<QtOverlayWindow*> topmost;
    for (QtOverlayWindow* own : ownWindows())
        if (own->isShownTopmost())
            topmost.push_back(own);
    std::stable_sort(topmost.begin(), topmost.end(),
                     [](auto* a, auto* b) { return a->level() < b->level(); });
    for (QtOverlayWindow* own : topmost)
        platform::x11::raiseToTop(*c, xcb_window_t(own->windowNumber()));
    xcb_flush(c->get());
}

} // namespace

// Other windows mapped or raised later would cover the topmost overlays or rise above the
// covers: they take their places again, at most every 50 ms so that two such programs cannot
// race each other.
namespace {
std::unique_ptr<platform::x11::X11StackingWatcher>& stackingWatcher() {
    static std::unique_ptr<platform::x11::X11StackingWatcher> watcher;
    return watcher;
}
} // namespace

void readStackingChanges() {
    if (auto& watcher = stackingWatcher(); watcher && watcher->isWatching())
        watcher->read();
}

void watchStacking() {
    static std::chrono::steady_clock::time_point last;
    static bool scheduled = false;
    auto& watcher = stackingWatcher();
    if (watcher)
        return;
    watcher = std::make_unique<platform::x11::X11StackingWatcher>(
        [](unsigned window) {
            for (const QtOverlayWindow* own : ownWindows())
                if (unsigned(own->windowNumber()) == window)
                    return true;
            return false;
        },
        [] {
            if (scheduled)
                return;
            scheduled = true;
            const auto since = std::chrono::steady_clock::now() - last;
            const int wait = std::max<int>(
                0, 50 - int(std::chrono::duration_cast<std::chrono::milliseconds>(since).count()));
            QTimer::singleShot(wait, QCoreApplication::instance(), [] {
                scheduled = false;
                last = std::chrono::steady_clock::now();
                restoreOverlayPlaces();
            });
        });
}

OverlayWidget::OverlayWidget(QtOverlayWindow& owner) : QWidget(nullptr), owner_(owner) {}

void OverlayWidget::paintEvent(QPaintEvent* event) {
    {
        QPainter p(this);
        owner_.paint(p, event->rect());
    }
    owner_.painted();
}

} // namespace platform::qtbackend
