#include "platform/qt/QtOverlayWindow.h"

#include "platform/qt/QtPainter.h"
#include "platform/x11/X11GammaTint.h"
#include "platform/x11/X11Overlay.h"
#include "platform/x11/X11StackingWatcher.h"
#include "platform/x11/XcbConnection.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <chrono>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform::qtbackend {

namespace {

using platform::x11::XcbConnection;

// Qt's own connection, so that our stacking and shape requests reach the server in order with
// Qt's map and configure requests. Null on other Qt platforms (offscreen).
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

QRect mainScreenGeometry() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 0, 0);
}

// Global rectangles have their origin at the bottom left of the main display, y up.
QRect toQt(Rect r) {
    const QRect main = mainScreenGeometry();
    return QRect(int(std::lround(main.x() + r.origin.x)),
                 int(std::lround(main.y() + main.height() - (r.origin.y + r.size.height))),
                 int(std::lround(r.size.width)), int(std::lround(r.size.height)));
}

class QtOverlayWindow;
std::vector<QtOverlayWindow*>& ownWindows() {
    static std::vector<QtOverlayWindow*> windows;
    return windows;
}

void raiseTopmostOverlays();

void watchStacking();

void watchCompositor();

class OverlayWidget : public QWidget {
public:
    explicit OverlayWidget(QtOverlayWindow& owner);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QtOverlayWindow& owner_;
};

struct HostedView {
    std::shared_ptr<View> view;
    QImage picture; // the view's last drawing, premultiplied
    QRect place;    // in widget coordinates
};

class QtOverlayWindow : public platform::Window {
public:
    explicit QtOverlayWindow(Rect contentRect) : frame_(contentRect), widget_(*this) {
        widget_.setWindowFlags(Qt::Window | Qt::FramelessWindowHint |
                               Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus);
        // The visual is chosen when the native window is made: ARGB from the start, so any
        // later background colour can be translucent.
        widget_.setAttribute(Qt::WA_TranslucentBackground);
        widget_.setAttribute(Qt::WA_ShowWithoutActivating);
        widget_.setGeometry(toQt(frame_));
        number_ = static_cast<long>(widget_.winId());
        ownWindows().push_back(this);
    }

    ~QtOverlayWindow() override {
        releaseGamma();
        for (auto& hosted : views_)
            hosted.view->onNeedsDisplay = nullptr;
        auto& own = ownWindows();
        own.erase(std::remove(own.begin(), own.end(), this), own.end());
    }

    long windowNumber() const override { return number_; }
    Rect frame() const override { return frame_; }
    void setFrame(Rect frame, bool display) override {
        frame_ = frame;
        widget_.setGeometry(toQt(frame_));
        refreshViews();
        if (display)
            widget_.update();
    }
    void setStyleMask(unsigned mask) override { styleMask_ = mask; }
    long level() const override { return level_; }
    void setLevel(long level) override {
        // The same level again leaves the window where it is.
        if (level == level_)
            return;
        level_ = level;
        if (ordered_)
            present(Placement::Front, 0);
    }
    void setCollectionBehavior(unsigned behavior) override { behavior_ = behavior; }
    void setOpaque(bool opaque) override { opaque_ = opaque; }
    void setBackgroundColor(Color color) override {
        background_ = color;
        widget_.update();
        if (ordered_)
            present(Placement::Keep, 0);
    }
    Color backgroundColor() const override { return background_; }
    void setIgnoresMouseEvents(bool ignores) override {
        ignoresMouse_ = ignores;
        applyInputShape();
        if (ordered_)
            present(Placement::Keep, 0);
    }
    bool ignoresMouseEvents() const override { return ignoresMouse_; }
    void orderFrontRegardless() override {
        ordered_ = true;
        present(Placement::Front, 0);
    }
    void orderOut() override {
        ordered_ = false;
        releaseGamma();
        widget_.hide();
    }
    void orderBelow(long windowNumber) override {
        ordered_ = true;
        present(Placement::Below, windowNumber);
    }
    bool isVisible() const override { return ordered_; }
    void setContentsImage(const Image& image) override {
        if (image.isNull()) {
            contents_ = QImage();
        } else {
            contents_ = QImage(reinterpret_cast<const uchar*>(image.pixels.data()), image.width,
                               image.height, image.width * 4, QImage::Format_ARGB32)
                            .copy();
        }
        widget_.update();
        if (ordered_)
            present(Placement::Keep, 0);
    }
    void addSubview(std::shared_ptr<View> view) override {
        if (!view)
            return;
        view->onNeedsDisplay = [this] {
            scheduleViewRefresh();
        };
        views_.push_back(HostedView{std::move(view), {}, {}});
        scheduleViewRefresh();
    }

    bool isShownTopmost() const { return level_ >= ScreenSaverWindowLevel && widget_.isVisible(); }
    // Shown (or held as gamma ramps) with a translucent background: how it can be shown depends
    // on whether a compositing manager runs.
    bool dependsOnCompositor() const { return ordered_ && isTranslucent(); }
    // The compositing manager came or went: show the window the way that now fits.
    void compositorChanged() {
        if (dependsOnCompositor())
            present(Placement::Keep, 0);
    }

    // Painting, for the widget.
    void paint(QPainter& p, const QRect& area) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(area, QColor::fromRgbF(unit(background_.red), unit(background_.green),
                                          unit(background_.blue), unit(background_.alpha)));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (!contents_.isNull()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(widget_.rect(), contents_);
        }
        for (const auto& hosted : views_)
            if (!hosted.picture.isNull() && hosted.place.intersects(area))
                p.drawImage(hosted.place.topLeft(), hosted.picture);
    }

private:
    enum class Placement { Front, Below, Keep };

    static double unit(double v) { return std::clamp(v, 0.0, 1.0); }

    // How the window can be shown. Without a compositing manager an ARGB window is drawn
    // opaque, and the user's screen must never be covered by something opaque: a tint (level
    // 1000, ignores the mouse, translucent colour, nothing inside) becomes gamma ramps on the
    // main output, any other translucent window stays hidden, and a clear window holding only
    // views is cut to the views' drawn pixels with the X Shape extension (always, so that
    // nothing but the drawing is ever on screen) and lets every click through.
    enum class Mode { Window, Gamma, Hidden };

    bool isShaped() const {
        return background_.alpha <= 0 && !views_.empty() && contents_.isNull();
    }
    bool isTranslucent() const {
        return contents_.isNull() && background_.alpha < 1 && !isShaped();
    }
    bool isTint() const {
        return level_ >= ScreenSaverWindowLevel && ignoresMouse_ && views_.empty() &&
               contents_.isNull() && background_.alpha > 0 && background_.alpha < 1;
    }
    Mode mode() const {
        XcbConnection* c = qtConnection();
        if (!c || !isTranslucent() || platform::x11::hasCompositingManager(*c))
            return Mode::Window;
        return isTint() ? Mode::Gamma : Mode::Hidden;
    }

    void present(Placement placement, long relativeTo) {
        if (isTranslucent())
            watchCompositor();
        switch (mode()) {
        case Mode::Gamma:
            widget_.hide();
            // A failed re-apply may leave the earlier tint on the screen: still ours to undo.
            gammaHeld_ = platform::x11::X11GammaTint::shared().apply(background_) ||
                         platform::x11::X11GammaTint::shared().isApplied();
            return;
        case Mode::Hidden:
            releaseGamma();
            widget_.hide();
            return;
        case Mode::Window:
            break;
        }
        releaseGamma();
        const bool wasShown = widget_.isVisible();
        widget_.show();
        XcbConnection* c = qtConnection();
        if (!c)
            return;
        applyInputShape();
        applyBoundingShape();
        const xcb_window_t self = static_cast<xcb_window_t>(number_);
        if (placement == Placement::Keep && wasShown) {
            xcb_flush(c->get());
            return;
        }
        xcb_window_t sibling = 0;
        if (placement == Placement::Below && relativeTo > 0)
            sibling = platform::x11::topLevelOf(*c, static_cast<xcb_window_t>(relativeTo));
        if (sibling && sibling != self) {
            platform::x11::restackBelow(*c, self, sibling);
        } else if (placement == Placement::Below) {
            // The window to go below has gone: never end up above it. A window already shown
            // stays where it is; a new one goes to the bottom, where it covers nothing.
            if (!wasShown)
                platform::x11::lowerAboveDesktop(*c, self);
        } else {
            placeInLevel(*c);
        }
        xcb_flush(c->get());
    }

    // Front of its level: nothing keeps override-redirect windows on top, so each showing
    // restacks; ordinary levels stay below the program's own higher overlays.
    void placeInLevel(XcbConnection& c) {
        const xcb_window_t self = static_cast<xcb_window_t>(number_);
        if (level_ < NormalWindowLevel) {
            platform::x11::lowerAboveDesktop(c, self);
            return;
        }
        if (level_ >= ScreenSaverWindowLevel)
            watchStacking();
        if (level_ < ScreenSaverWindowLevel) {
            const QtOverlayWindow* lowest = nullptr;
            for (const QtOverlayWindow* other : ownWindows())
                if (other != this && other->level_ > level_ && other->widget_.isVisible() &&
                    (!lowest || other->level_ < lowest->level_))
                    lowest = other;
            if (lowest) {
                platform::x11::restackBelow(c, self, static_cast<xcb_window_t>(lowest->number_));
                return;
            }
        }
        platform::x11::raiseToTop(c, self);
    }

    void releaseGamma() {
        if (gammaHeld_)
            platform::x11::X11GammaTint::shared().restore();
        gammaHeld_ = false;
    }

    void applyInputShape() {
        if (XcbConnection* c = qtConnection()) {
            platform::x11::setInputPassThrough(*c, static_cast<xcb_window_t>(number_),
                                               ignoresMouse_ || isShaped());
            xcb_flush(c->get());
        }
    }

    void applyBoundingShape() {
        XcbConnection* c = qtConnection();
        if (!c)
            return;
        const xcb_window_t self = static_cast<xcb_window_t>(number_);
        if (!isShaped()) {
            if (shapeSet_)
                platform::x11::setBoundingShape(*c, self, nullptr);
            shapeSet_ = false;
            return;
        }
        const double ratio = widget_.devicePixelRatioF();
        std::vector<xcb_rectangle_t> rectangles;
        for (const auto& hosted : views_) {
            const QImage& picture = hosted.picture;
            for (int y = 0; y < picture.height(); ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
                for (int x = 0; x < picture.width();) {
                    if (qAlpha(row[x]) == 0) {
                        ++x;
                        continue;
                    }
                    int end = x;
                    while (end < picture.width() && qAlpha(row[end]) != 0)
                        ++end;
                    const int px = int(std::floor((hosted.place.x() + x) * ratio));
                    const int py = int(std::floor((hosted.place.y() + y) * ratio));
                    const int pw = int(std::ceil((end - x) * ratio));
                    const int ph = int(std::ceil(ratio));
                    rectangles.push_back(
                        xcb_rectangle_t{int16_t(px), int16_t(py), uint16_t(pw), uint16_t(ph)});
                    x = end;
                }
            }
        }
        platform::x11::setBoundingShape(*c, self, &rectangles);
        shapeSet_ = true;
    }

    void scheduleViewRefresh() {
        if (refreshPending_)
            return;
        refreshPending_ = true;
        QTimer::singleShot(0, &widget_, [this] {
            refreshPending_ = false;
            refreshViews();
        });
    }

    // Draws each view into its picture, then repaints where views were and are.
    void refreshViews() {
        QRegion dirty;
        const int height = widget_.height();
        for (auto& hosted : views_) {
            const Rect f = hosted.view->frame();
            const QRect place(int(std::lround(f.origin.x)),
                              int(std::lround(height - (f.origin.y + f.size.height))),
                              int(std::lround(f.size.width)), int(std::lround(f.size.height)));
            dirty += hosted.place;
            dirty += place;
            hosted.place = place;
            if (place.width() <= 0 || place.height() <= 0) {
                hosted.picture = QImage();
                continue;
            }
            QImage picture(place.size(), QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            {
                QPainter p(&picture);
                QtPainter painter(p, place.height());
                hosted.view->drawRect(painter, hosted.view->bounds());
            }
            hosted.picture = std::move(picture);
        }
        if (ordered_ && widget_.isVisible())
            applyBoundingShape();
        if (XcbConnection* c = qtConnection())
            xcb_flush(c->get());
        widget_.update(dirty);
    }

    Rect frame_;
    OverlayWidget widget_;
    long number_ = 0;
    unsigned styleMask_ = 0;
    long level_ = NormalWindowLevel;
    unsigned behavior_ = 0; // override-redirect windows show on every workspace anyway
    bool opaque_ = true;
    Color background_{0.93, 0.93, 0.93, 1};
    bool ignoresMouse_ = false;
    bool ordered_ = false;
    bool gammaHeld_ = false;
    bool shapeSet_ = false;
    bool refreshPending_ = false;
    QImage contents_;
    std::vector<HostedView> views_;
};

// Other windows mapped or raised later would cover the topmost overlays: they raise
// themselves again, at most every 50 ms so that two such programs cannot race each other.
void watchStacking() {
    static std::unique_ptr<platform::x11::X11StackingWatcher> watcher;
    static std::chrono::steady_clock::time_point last;
    static bool scheduled = false;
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
                raiseTopmostOverlays();
            });
        });
}

// A compositing manager that goes while a translucent overlay is up would leave it drawn opaque
// over the screen (and one that comes makes the window possible again): while such a window is
// ordered in, look once a second.
void watchCompositor() {
    static QTimer* timer = nullptr;
    static bool hadCompositor = false;
    XcbConnection* c = qtConnection();
    if (!c)
        return;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setInterval(1000);
        QObject::connect(timer, &QTimer::timeout, [] {
            XcbConnection* connection = qtConnection();
            const bool needed =
                std::any_of(ownWindows().begin(), ownWindows().end(),
                            [](const QtOverlayWindow* own) { return own->dependsOnCompositor(); });
            if (!connection || !needed) {
                timer->stop();
                return;
            }
            const bool has = platform::x11::hasCompositingManager(*connection);
            if (has == hadCompositor)
                return;
            hadCompositor = has;
            const std::vector<QtOverlayWindow*> windows = ownWindows();
            for (QtOverlayWindow* own : windows)
                own->compositorChanged();
        });
    }
    // What the window is being shown for now; a change from here on is what the timer looks for.
    hadCompositor = platform::x11::hasCompositingManager(*c);
    if (!timer->isActive())
        timer->start();
}

void raiseTopmostOverlays() {
    XcbConnection* c = qtConnection();
    if (!c)
        return;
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

OverlayWidget::OverlayWidget(QtOverlayWindow& owner) : QWidget(nullptr), owner_(owner) {}

void OverlayWidget::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    owner_.paint(p, event->rect());
}

} // namespace

bool QtWindowFactory::isAvailable() const {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
           QGuiApplication::primaryScreen();
}

std::uint64_t QtWindowFactory::roundTrips() {
    XcbConnection* c = qtConnection();
    return c ? c->roundTrips() : 0;
}

std::unique_ptr<Window> QtWindowFactory::createWindow(Rect contentRect, unsigned, int, bool) {
    if (!isAvailable())
        return nullptr;
    return std::make_unique<QtOverlayWindow>(contentRect);
}

} // namespace platform::qtbackend
