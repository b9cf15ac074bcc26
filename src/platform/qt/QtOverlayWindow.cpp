#include "platform/qt/QtOverlayWindow.h"

#include "platform/WindowServer.h"
#include "platform/qt/QtOverlayWindowPrivate.h"
#include "platform/qt/QtPainter.h"
#include "platform/qt/QtTurn.h"
#include "platform/x11/X11CompositorWatcher.h"
#include "platform/x11/X11GammaTint.h"
#include "platform/x11/X11Overlay.h"
#include "platform/x11/X11PointerFollower.h"
#include "platform/x11/XcbConnection.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace platform::qtbackend {

namespace {

using platform::x11::XcbConnection;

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

// A rectangle of a view's picture placed at `at`, in the window's device pixels.
xcb_rectangle_t deviceRectangle(QPoint at, const QRect& r, double ratio) {
    const int px = int(std::floor((at.x() + r.x()) * ratio));
    const int py = int(std::floor((at.y() + r.y()) * ratio));
    const int pw = int(std::ceil(r.width() * ratio));
    const int ph = int(std::ceil(r.height() * ratio));
    return xcb_rectangle_t{int16_t(px), int16_t(py), uint16_t(pw), uint16_t(ph)};
}

double unit(double v) {
    return std::clamp(v, 0.0, 1.0);
}

bool hasCompositor() {
    return platform::x11::X11CompositorWatcher::shared().hasCompositingManager();
}

// Every overlay hears of the compositing manager's coming and going at once.
void watchCompositor() {
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    platform::x11::X11CompositorWatcher::shared().onChange([] {
        const std::vector<QtOverlayWindow*> windows = ownWindows();
        for (QtOverlayWindow* own : windows)
            own->compositorChanged();
    });
}

// The screen tint: without a compositing manager, the blend on the display's colour ramps.
class QtTintWindow : public QtOverlayWindow {
public:
    using QtOverlayWindow::QtOverlayWindow;
    ~QtTintWindow() override { releaseWithoutCompositor(); }

protected:
    bool showsWithoutCompositor() const override { return true; }
    WindowPresentation showWithoutCompositor() override {
        auto& gamma = platform::x11::X11GammaTint::shared();
        // A failed re-apply may leave the earlier tint on the screen: still ours to undo.
        gammaHeld_ = gamma.apply(backgroundColor()) || gamma.isApplied();
        return gammaHeld_ ? WindowPresentation::GammaRamps : WindowPresentation::Nothing;
    }
    void releaseWithoutCompositor() override {
        if (gammaHeld_)
            platform::x11::X11GammaTint::shared().restore();
        gammaHeld_ = false;
    }

private:
    bool gammaHeld_ = false;
};

} // namespace

QtOverlayWindow::QtOverlayWindow(Rect contentRect) : frame_(contentRect), widget_(*this) {
    widget_.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowDoesNotAcceptFocus);
    // The visual is chosen when the native window is made: ARGB from the start, so any later
    // background colour can be translucent.
    widget_.setAttribute(Qt::WA_TranslucentBackground);
    widget_.setAttribute(Qt::WA_ShowWithoutActivating);
    widget_.setGeometry(toQt(frame_));
    number_ = static_cast<long>(widget_.winId());
    ownWindows().push_back(this);
    if (qtConnection())
        watchCompositor();
}

QtOverlayWindow::~QtOverlayWindow() {
    if (auto follower = follower_.lock(); follower && following_)
        follower->rest();
    for (auto& hosted : views_)
        hosted.view->onNeedsDisplay = nullptr;
    auto& own = ownWindows();
    own.erase(std::remove(own.begin(), own.end(), this), own.end());
}

void QtOverlayWindow::setFrame(Rect frame, bool display) {
    frame_ = frame;
    if (isShaped()) {
        refreshViews();
    } else {
        tellQtMoves(true);
        widget_.setGeometry(toQt(frame_));
    }
    if (display)
        widget_.update();
}

void QtOverlayWindow::setLevel(long level) {
    // The same level again leaves the window where it is.
    if (level == level_)
        return;
    level_ = level;
    if (ordered_)
        present(Placement::Front, 0);
}

void QtOverlayWindow::setBackgroundColor(Color color) {
    background_ = color;
    widget_.update();
    if (ordered_)
        present(Placement::Keep, 0);
}

void QtOverlayWindow::setIgnoresMouseEvents(bool ignores) {
    ignoresMouse_ = ignores;
    applyInputShape();
    if (ordered_)
        present(Placement::Keep, 0);
}

void QtOverlayWindow::orderFrontRegardless() {
    ordered_ = true;
    present(Placement::Front, 0);
}

void QtOverlayWindow::orderOut() {
    ordered_ = false;
    hideWindow();
}

void QtOverlayWindow::orderBelow(long windowNumber) {
    ordered_ = true;
    present(Placement::Below, windowNumber);
}

void QtOverlayWindow::orderBelowListed(long windowNumber, const WindowSnapshot& windows) {
    // Nothing but the program's own windows moved since it was placed below the same window in
    // this reading: it is still there, and asking again would only wake every listener.
    if (ordered_ && widget_.isVisible() && shown_ == WindowPresentation::Window &&
        placedIn_ == windows.serial() && placedBelow_ == windowNumber)
        return;
    ordered_ = true;
    present(Placement::Below, windowNumber, windows.containerOf(windowNumber));
    if (widget_.isVisible()) {
        placedIn_ = windows.serial();
        placedBelow_ = windowNumber;
    }
}

void QtOverlayWindow::setContentsImage(const Image& image) {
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

void QtOverlayWindow::addSubview(std::shared_ptr<View> view) {
    if (!view)
        return;
    view->onNeedsDisplay = [this] {
        scheduleViewRefresh();
    };
    views_.push_back(HostedView{std::move(view), {}, {}, {}});
    scheduleViewRefresh();
}

bool QtOverlayWindow::isShownTopmost() const {
    return level_ >= ScreenSaverWindowLevel && widget_.isVisible();
}

bool QtOverlayWindow::isShownBelowNormal() const {
    return level_ < NormalWindowLevel && widget_.isVisible();
}

void QtOverlayWindow::compositorChanged() {
    if (dependsOnCompositor())
        present(Placement::Keep, 0);
    // The cut of a shaped window depends on it too.
    if (isShaped() && shapeSet_ && widget_.isVisible()) {
        applyBoundingShape();
        if (XcbConnection* c = qtConnection())
            xcb_flush(c->get());
    }
}

bool QtOverlayWindow::canShow() const {
    return showsWithoutCompositor() || !qtConnection() || !isTranslucent() || hasCompositor();
}

bool QtOverlayWindow::isShaped() const {
    return background_.alpha <= 0 && !views_.empty() && contents_.isNull();
}

bool QtOverlayWindow::isTranslucent() const {
    return contents_.isNull() && background_.alpha < 1 && !isShaped();
}

QRect QtOverlayWindow::nativeGeometry() const {
    const QRect frame = toQt(frame_);
    if (!isShaped())
        return frame;
    QRect area;
    for (const auto& hosted : views_)
        if (!hosted.picture.isNull())
            area |= hosted.place;
    if (area.isEmpty())
        area = QRect(0, 0, 1, 1);
    return area.translated(frame.topLeft());
}

void QtOverlayWindow::hideWindow() {
    placedIn_ = 0;
    releaseWithoutCompositor();
    // Qt hears of the window again; showing it later places it anew from its geometry.
    tellQtMoves(false);
    widget_.hide();
    shown_ = WindowPresentation::Nothing;
    updateFollower();
}

void QtOverlayWindow::followWith(
    const std::shared_ptr<platform::x11::X11PointerFollower>& follower) {
    if (auto earlier = follower_.lock(); earlier && following_ && earlier != follower)
        earlier->rest();
    follower_ = follower;
    following_ = false;
    updateFollower();
}

bool QtOverlayWindow::isFollowing() const {
    return following_ && !follower_.expired();
}

void QtOverlayWindow::painted() {
    // Moves made elsewhere would each wake Qt, which asks the server where the window went.
    if (isFollowing())
        quietMoves();
}

void QtOverlayWindow::updateFollower() {
    auto follower = follower_.lock();
    if (!follower) {
        following_ = false;
        return;
    }
    if (ordered_ && widget_.isVisible() && shown_ == WindowPresentation::Window && isShaped() &&
        qtConnection()) {
        quietMoves();
        // The native window is the views' area: its centre goes on the pointer.
        const QSize size = nativeGeometry().size();
        follower->follow(static_cast<std::uint32_t>(number_), -(size.width() / 2),
                         -(size.height() / 2));
        following_ = true;
    } else {
        follower->rest();
        following_ = false;
    }
}

void QtOverlayWindow::quietMoves() {
    XcbConnection* c = qtConnection();
    QWindow* handle = widget_.windowHandle();
    // Qt must have seen the window mapped first, or it would never paint it.
    if (quiet_ || !c || !handle || !handle->isExposed())
        return;
    const xcb_window_t self = static_cast<xcb_window_t>(number_);
    if (qtEventMask_ == 0) {
        auto attributes = c->wait<xcb_get_window_attributes_reply>(
            c->send(xcb_get_window_attributes(c->get(), self)));
        if (!attributes)
            return;
        qtEventMask_ = attributes->your_event_mask;
    }
    const std::uint32_t mask = qtEventMask_ & ~std::uint32_t(XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    xcb_change_window_attributes(c->get(), self, XCB_CW_EVENT_MASK, &mask);
    quiet_ = true;
}

void QtOverlayWindow::tellQtMoves(bool moveBack) {
    XcbConnection* c = qtConnection();
    if (!quiet_ || !c)
        return;
    quiet_ = false;
    const xcb_window_t self = static_cast<xcb_window_t>(number_);
    xcb_change_window_attributes(c->get(), self, XCB_CW_EVENT_MASK, &qtEventMask_);
    if (moveBack) {
        const QPoint at = widget_.geometry().topLeft();
        platform::x11::moveTo(*c, self, at.x(), at.y(), false);
        nativeAt_ = at;
    }
}

void QtOverlayWindow::present(Placement placement, long relativeTo, long container) {
    struct Done {
        QtOverlayWindow& window;
        ~Done() { window.updateFollower(); }
    } done{*this};
    if (placement != Placement::Keep)
        placedIn_ = 0;
    if (!isShaped())
        tellQtMoves(true);
    XcbConnection* c = qtConnection();
    if (c && isTranslucent() && !hasCompositor()) {
        widget_.hide();
        shown_ = showWithoutCompositor();
        return;
    }
    releaseWithoutCompositor();
    const bool wasShown = widget_.isVisible();
    if (!wasShown) {
        widget_.setGeometry(nativeGeometry());
        nativeAt_ = widget_.pos();
        shapeStale_ = true;
        widget_.show();
    }
    shown_ = WindowPresentation::Window;
    if (!c)
        return;
    applyInputShape();
    if (shapeStale_)
        applyBoundingShape();
    const xcb_window_t self = static_cast<xcb_window_t>(number_);
    if (placement == Placement::Keep && wasShown) {
        xcb_flush(c->get());
        return;
    }
    // A shaped window raised while its views move (the ring at each pointer movement): the
    // raise goes with the move that follows in this turn, as one request.
    if (placement == Placement::Front && wasShown && isShaped() &&
        level_ >= ScreenSaverWindowLevel) {
        watchStacking();
        raisePending_ = true;
        scheduleViewRefresh();
        return;
    }
    xcb_window_t sibling = static_cast<xcb_window_t>(container);
    if (placement == Placement::Below && relativeTo > 0 && !sibling)
        sibling = platform::x11::topLevelOf(*c, static_cast<xcb_window_t>(relativeTo));
    if (placement == Placement::Below && sibling && sibling != self) {
        platform::x11::restackBelow(*c, self, sibling);
    } else if (placement == Placement::Below) {
        // The window to go below has gone: never end up above it. A window already shown stays
        // where it is; a new one goes to the bottom, where it covers nothing.
        if (!wasShown)
            platform::x11::lowerAboveDesktop(*c, self);
    } else {
        placeInLevel(*c);
    }
    xcb_flush(c->get());
}

// Front of its level: nothing keeps override-redirect windows on top, so each showing restacks;
// ordinary levels stay below the program's own higher overlays.
void QtOverlayWindow::placeInLevel(XcbConnection& c) {
    const xcb_window_t self = static_cast<xcb_window_t>(number_);
    if (level_ < NormalWindowLevel) {
        watchStacking();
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

void QtOverlayWindow::applyInputShape() {
    XcbConnection* c = qtConnection();
    const int wanted = ignoresMouse_ || isShaped() ? 1 : 0;
    if (!c || inputShape_ == wanted)
        return;
    platform::x11::setInputPassThrough(*c, static_cast<xcb_window_t>(number_), wanted == 1);
    inputShape_ = wanted;
    xcb_flush(c->get());
}

void QtOverlayWindow::applyBoundingShape() {
    XcbConnection* c = qtConnection();
    if (!c)
        return;
    shapeStale_ = false;
    const xcb_window_t self = static_cast<xcb_window_t>(number_);
    if (!isShaped()) {
        if (shapeSet_)
            platform::x11::setBoundingShape(*c, self, nullptr);
        shapeSet_ = false;
        return;
    }
    const double ratio = widget_.devicePixelRatioF();
    const QPoint origin = nativeGeometry().topLeft() - toQt(frame_).topLeft();
    // With a compositing manager the drawing's own transparency shows what is around it, and one
    // rectangle around the drawn pixels keeps each move cheap for the server. Without one the
    // window is shown opaque and must be cut to the drawn pixels.
    const bool cutToPixels = !hasCompositor();
    std::vector<xcb_rectangle_t> rectangles;
    for (const auto& hosted : views_) {
        const QImage& picture = hosted.picture;
        const QPoint at = hosted.place.topLeft() - origin;
        QRect drawn;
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
                drawn |= QRect(x, y, end - x, 1);
                if (cutToPixels)
                    rectangles.push_back(deviceRectangle(at, QRect(x, y, end - x, 1), ratio));
                x = end;
            }
        }
        if (!cutToPixels && !drawn.isEmpty())
            rectangles.push_back(deviceRectangle(at, drawn, ratio));
    }
    platform::x11::setBoundingShape(*c, self, &rectangles);
    shapeSet_ = true;
}

void QtOverlayWindow::placeNative(bool reshape) {
    const QRect wanted = nativeGeometry();
    XcbConnection* c = qtConnection();
    const bool raise = raisePending_;
    raisePending_ = false;
    if (!widget_.isVisible() || !c || wanted.size() != widget_.size() || reshape) {
        tellQtMoves(false);
        if (wanted != widget_.geometry())
            widget_.setGeometry(wanted);
        // Qt's idea of the place lags behind the moves made here (it hears of them late, or
        // not at all while they are quiet), so it may have sent nothing: the window goes where
        // it belongs whatever Qt did.
        if (c && widget_.isVisible())
            platform::x11::moveTo(*c, static_cast<xcb_window_t>(number_), wanted.x(), wanted.y(),
                                  false);
        nativeAt_ = wanted.topLeft();
        if (widget_.isVisible())
            applyBoundingShape();
        if (c && raise)
            platform::x11::raiseToTop(*c, static_cast<xcb_window_t>(number_));
        updateFollower();
        return;
    }
    // The follower keeps the window on the pointer (and raises it at each move).
    if (isFollowing()) {
        if (raise)
            platform::x11::raiseToTop(*c, static_cast<xcb_window_t>(number_));
        return;
    }
    // Only moved: one configure request, the shape and the drawing stay as they are.
    if (wanted.topLeft() != nativeAt_ || raise) {
        quietMoves();
        platform::x11::moveTo(*c, static_cast<xcb_window_t>(number_), wanted.x(), wanted.y(),
                              raise);
        nativeAt_ = wanted.topLeft();
        // What the last moves told the other windows' watchers is read while awake.
        if (raise)
            readStackingChanges();
    }
}

void QtOverlayWindow::scheduleViewRefresh() {
    if (refreshPending_)
        return;
    refreshPending_ = true;
    runAtEndOfTurn(&widget_, [this] {
        refreshPending_ = false;
        refreshViews();
    });
}

// Draws each view into its picture, then repaints where views were and are.
void QtOverlayWindow::refreshViews() {
    // A shaped window is redrawn whole when a picture changed; others repaint where views were
    // and are.
    const bool shaped = isShaped();
    QRegion dirty;
    bool redrawn = false;
    const int height = toQt(frame_).height();
    for (auto& hosted : views_) {
        const Rect f = hosted.view->frame();
        const QRect place(int(std::lround(f.origin.x)),
                          int(std::lround(height - (f.origin.y + f.size.height))),
                          int(std::lround(f.size.width)), int(std::lround(f.size.height)));
        if (!shaped) {
            dirty += hosted.place;
            dirty += place;
        }
        hosted.place = place;
        // A view asked to draw again, at the same size, what it drew before (the ring at each
        // pointer movement) keeps its picture.
        PaintRecording recording;
        if (place.width() > 0 && place.height() > 0)
            hosted.view->drawRect(recording, hosted.view->bounds());
        if (place.size() == hosted.picture.size() && recording == hosted.drawn)
            continue;
        QImage picture;
        if (place.width() > 0 && place.height() > 0) {
            picture = QImage(place.size(), QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            QPainter p(&picture);
            QtPainter painter(p, place.height());
            recording.replay(painter);
        }
        hosted.drawn = std::move(recording);
        if (picture != hosted.picture) {
            hosted.picture = std::move(picture);
            redrawn = true;
        }
    }
    if (shaped) {
        // The drawing is redone only when it changed; a move only moves the window.
        if (ordered_ && widget_.isVisible())
            placeNative(redrawn);
        else
            raisePending_ = false;
        if (redrawn)
            widget_.update();
    } else {
        widget_.update(dirty);
    }
    if (XcbConnection* c = qtConnection())
        xcb_flush(c->get());
}

void QtOverlayWindow::paint(QPainter& p, const QRect& area) {
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(area, QColor::fromRgbF(unit(background_.red), unit(background_.green),
                                      unit(background_.blue), unit(background_.alpha)));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!contents_.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(widget_.rect(), contents_);
    }
    const QPoint origin = nativeGeometry().topLeft() - toQt(frame_).topLeft();
    for (const auto& hosted : views_) {
        const QRect at = hosted.place.translated(-origin);
        if (!hosted.picture.isNull() && at.intersects(area))
            p.drawImage(at.topLeft(), hosted.picture);
    }
}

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

std::unique_ptr<Window> QtWindowFactory::createTintWindow(Rect contentRect, unsigned, int, bool) {
    if (!isAvailable())
        return nullptr;
    return std::make_unique<QtTintWindow>(contentRect);
}

} // namespace platform::qtbackend
