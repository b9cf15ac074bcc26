#pragma once

#include "platform/Painter.h"
#include "platform/Window.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

namespace platform::x11 {
class XcbConnection;
class X11PointerFollower;
} // namespace platform::x11

namespace platform::qtbackend {

// Qt's own X connection (stacking and shape requests then reach the server in order with Qt's
// map and configure requests); null on other Qt platforms (offscreen).
platform::x11::XcbConnection* qtConnection();

class QtOverlayWindow;

// The program's overlays, for stacking them among each other.
std::vector<QtOverlayWindow*>& ownWindows();
// Topmost overlays and covers take their places again when other windows are mapped or raised.
void watchStacking();
// Reads the stacking changes that arrived, now (the ring, awake at each pointer movement).
void readStackingChanges();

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
    PaintRecording drawn; // what the picture was drawn from
    QImage picture;       // the view's last drawing, premultiplied
    QRect place;          // in the coordinates of the window's frame (top left origin)
};

// An override-redirect Qt widget. Without a compositing manager an ARGB window is drawn opaque,
// and the user's screen must never be covered by something opaque: a translucent window then
// shows nothing (or, for a tint, the display's colour ramps). A clear window holding only views
// (the pointer ring) is a small window of the views' size, cut to their drawn pixels with the
// Shape extension, that moves with them and lets every click through.
class QtOverlayWindow : public platform::Window {
public:
    explicit QtOverlayWindow(Rect contentRect);
    ~QtOverlayWindow() override;

    long windowNumber() const override { return number_; }
    Rect frame() const override { return frame_; }
    void setFrame(Rect frame, bool display) override;
    // Borderless and on every workspace whatever is asked: an override-redirect window is both.
    void setStyleMask(unsigned) override {}
    void setCollectionBehavior(unsigned) override {}
    // The background colour's alpha decides.
    void setOpaque(bool) override {}
    long level() const override { return level_; }
    void setLevel(long level) override;
    void setBackgroundColor(Color color) override;
    Color backgroundColor() const override { return background_; }
    void setIgnoresMouseEvents(bool ignores) override;
    bool ignoresMouseEvents() const override { return ignoresMouse_; }
    void orderFrontRegardless() override;
    void orderOut() override;
    void orderBelow(long windowNumber) override;
    void orderBelowListed(long windowNumber, const WindowSnapshot& windows) override;
    bool isVisible() const override { return ordered_; }
    WindowPresentation presentation() const override { return shown_; }
    bool canShow() const override;
    void setContentsImage(const Image& image) override;
    void addSubview(std::shared_ptr<View> view) override;

    bool isShownTopmost() const;
    // Shown below ordinary windows, just above the desktop (the desktop icons' cover).
    bool isShownBelowNormal() const;
    // Ordered in with a translucent background: how it can be shown depends on whether a
    // compositing manager runs.
    bool dependsOnCompositor() const { return ordered_ && isTranslucent(); }
    // The compositing manager came or went: show the window the way that now fits.
    void compositorChanged();
    void paint(QPainter& p, const QRect& area);
    // Hands the window's moves to a follower that keeps its views centred on the pointer from a
    // connection of its own (while shown and holding only views); the window then sends no move
    // of its own. The window holds it weakly: dropping the follower ends the following.
    void followWith(const std::shared_ptr<platform::x11::X11PointerFollower>& follower);
    // Whether a follower moves the window now.
    bool isFollowing() const;
    // Qt painted the window: it has seen it exposed.
    void painted();

protected:
    // Whether a translucent window can show anything without a compositing manager.
    virtual bool showsWithoutCompositor() const { return false; }
    // What a translucent window shows without a compositing manager: nothing, by default.
    virtual WindowPresentation showWithoutCompositor() { return WindowPresentation::Nothing; }
    // Undoes what showWithoutCompositor put on the screen.
    virtual void releaseWithoutCompositor() {}

private:
    enum class Placement { Front, Below, Keep };

    bool isShaped() const;
    bool isTranslucent() const;
    void present(Placement placement, long relativeTo, long container = 0);
    void placeInLevel(platform::x11::XcbConnection& c);
    void hideWindow();
    void applyInputShape();
    void applyBoundingShape();
    // Where the native window goes: the frame, or for a shaped window the views' area.
    QRect nativeGeometry() const;
    // A shaped window follows its views: moved only, or re-cut when the drawing changed.
    void placeNative(bool reshape);
    // While a shaped window only moves, Qt is not told of each move: it would answer every one
    // with several round trips of its own to learn where the window went. Qt hears of the
    // window's structure again (and agrees with the server on where it is) before anything it
    // must know of: a new size, hiding, another presentation.
    void quietMoves();
    void tellQtMoves(bool moveBack);
    void scheduleViewRefresh();
    void refreshViews();
    // Tells the follower where the window is to be kept, or that it rests.
    void updateFollower();

    Rect frame_;
    OverlayWidget widget_;
    long number_ = 0;
    long level_ = NormalWindowLevel;
    Color background_{0.93, 0.93, 0.93, 1};
    bool ignoresMouse_ = false;
    bool ordered_ = false;
    WindowPresentation shown_ = WindowPresentation::Nothing;
    int inputShape_ = -1; // the pass-through last sent: -1 none, 0 off, 1 on
    bool shapeSet_ = false;
    QPoint nativeAt_{-1, -1}; // where the shaped window was last moved
    bool shapeStale_ = true;
    bool refreshPending_ = false;
    bool raisePending_ = false;     // a raise to send with the next move
    bool quiet_ = false;            // Qt's structure events of this window are off
    std::uint32_t qtEventMask_ = 0; // what Qt selected on the window (0: not read yet)
    // The reading and the window it was last placed below (serial 0: placed otherwise since).
    std::uint64_t placedIn_ = 0;
    long placedBelow_ = 0;
    QImage contents_;
    std::vector<HostedView> views_;
    std::weak_ptr<platform::x11::X11PointerFollower> follower_;
    bool following_ = false; // the follower was last told to move this window
};

} // namespace platform::qtbackend
