#include "platform/qt/QtApplication.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstring>
#include <vector>

namespace platform::qtbackend {

namespace {

xcb_connection_t* x11Connection() {
    auto* app = qGuiApp;
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    auto cookie = xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

bool isOrdinaryWindow(const QWindow* window) {
    const Qt::WindowType type = window->type();
    return type == Qt::Window || type == Qt::Dialog;
}

} // namespace

// Follows the program's top-level windows as they are shown, to keep the taskbar hint in step
// with the activation policy.
class QtApplication::Watcher : public QObject {
public:
    ActivationPolicy policy = ActivationPolicy::Accessory;
    QPointer<QWindow> lastShown;

    Watcher() {
        if (qApp)
            qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show && object->isWindowType()) {
            auto* window = static_cast<QWindow*>(object);
            if (isOrdinaryWindow(window)) {
                lastShown = window;
                // Shown but not yet mapped: the hint goes into the window's own state.
                if (policy != ActivationPolicy::Regular)
                    setSkipTaskbar(window, true, false);
            }
        }
        return false;
    }

    void applyToVisibleWindows() {
        const bool skip = policy != ActivationPolicy::Regular;
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->isVisible() && isOrdinaryWindow(window))
                setSkipTaskbar(window, skip, true);
    }

private:
    void setSkipTaskbar(QWindow* window, bool skip, bool mapped) {
        xcb_connection_t* c = x11Connection();
        if (!c)
            return;
        if (!atomsKnown_) {
            netWmState_ = internAtom(c, "_NET_WM_STATE");
            skipTaskbar_ = internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR");
            atomsKnown_ = true;
        }
        if (netWmState_ == XCB_ATOM_NONE || skipTaskbar_ == XCB_ATOM_NONE)
            return;
        const auto id = xcb_window_t(window->winId());
        if (mapped) {
            // A mapped window's state belongs to the window manager: ask it.
            const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
            if (!screen)
                return;
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = id;
            message.type = netWmState_;
            message.data.data32[0] = skip ? 1 : 0;
            message.data.data32[1] = skipTaskbar_;
            message.data.data32[3] = 1;
            xcb_send_event(c, 0, screen->root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                           reinterpret_cast<const char*>(&message));
        } else {
            // Qt merges its own states into what the property already holds when it maps.
            auto cookie = xcb_get_property(c, 0, id, netWmState_, XCB_ATOM_ATOM, 0, 1024);
            xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
            std::vector<xcb_atom_t> atoms;
            if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
                auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
                atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
            }
            std::free(reply);
            std::erase(atoms, skipTaskbar_);
            if (skip)
                atoms.push_back(skipTaskbar_);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, netWmState_, XCB_ATOM_ATOM, 32,
                                std::uint32_t(atoms.size()), atoms.data());
        }
        xcb_flush(c);
    }

    bool atomsKnown_ = false;
    xcb_atom_t netWmState_ = XCB_ATOM_NONE;
    xcb_atom_t skipTaskbar_ = XCB_ATOM_NONE;
};

QtApplication::QtApplication() : watcher_(std::make_unique<Watcher>()) {}

QtApplication::~QtApplication() = default;

void QtApplication::setActivationPolicy(ActivationPolicy policy) {
    if (watcher_->policy == policy)
        return;
    watcher_->policy = policy;
    watcher_->applyToVisibleWindows();
}

ActivationPolicy QtApplication::activationPolicy() const {
    return watcher_->policy;
}

void QtApplication::activateIgnoringOtherApps(bool) {
    QWindow* window = QGuiApplication::focusWindow();
    if (!window || !isOrdinaryWindow(window))
        window = watcher_->lastShown;
    if (!window || !window->isVisible())
        return;
    window->raise();
    window->requestActivate();
}

void QtApplication::terminate() {
    QCoreApplication::quit();
}

void QtApplication::relaunch() {
    if (beforeRelaunch)
        beforeRelaunch();
    QProcess::startDetached(QCoreApplication::applicationFilePath(),
                            QCoreApplication::arguments().mid(1));
    // Ends the loop running now (an alert's, say) and, once it is back, the main one.
    QCoreApplication::exit(0);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

} // namespace platform::qtbackend
