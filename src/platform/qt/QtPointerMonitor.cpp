#include "platform/qt/QtPointerMonitor.h"

#include "platform/qt/QtLogging.h"
#include "platform/qt/QtOverlayWindowPrivate.h"

#include "platform/qt/QtTurn.h"

#include "platform/x11/X11PointerFollower.h"
#include "platform/x11/XcbConnection.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <xcb/xinput.h>

#include <optional>
#include <vector>

namespace platform::qtbackend {

namespace {
// Raw motion of every device, read on a private connection.
class RawMotion {
public:
    // Null when the server has no XInput 2.
    static std::unique_ptr<RawMotion> open(std::function<void(unsigned long)> moved) {
        auto c = platform::x11::XcbConnection::open();
        if (!c)
            return nullptr;
        const xcb_query_extension_reply_t* xi = xcb_get_extension_data(c->get(), &xcb_input_id);
        if (!xi || !xi->present)
            return nullptr;
        // From 2.1 on, raw events reach a root listener whatever grabs the pointer (a drag:
        // the press over another window grabs it until the release); a client announcing 2.0
        // hears none of them meanwhile.
        auto version = c->wait<xcb_input_xi_query_version_reply>(
            c->send(xcb_input_xi_query_version(c->get(), 2, 2)));
        if (!version || version->major_version < 2)
            return nullptr;
        struct {
            xcb_input_event_mask_t head;
            uint32_t mask;
        } select{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
        xcb_input_xi_select_events(c->get(), c->root(), 1, &select.head);
        xcb_flush(c->get());
        return std::unique_ptr<RawMotion>(
            new RawMotion(std::move(c), xi->major_opcode, std::move(moved)));
    }

    // Where the pointer is, asked on this connection (cheaper than through Qt's event queue).
    std::optional<QPoint> pointer() {
        auto reply =
            c_->wait<xcb_query_pointer_reply>(c_->send(xcb_query_pointer(c_->get(), c_->root())));
        if (!reply)
            return std::nullopt;
        return QPoint(reply->root_x, reply->root_y);
    }

private:
    RawMotion(std::unique_ptr<platform::x11::XcbConnection> c, uint8_t opcode,
              std::function<void(unsigned long)> moved)
        : c_(std::move(c)), opcode_(opcode), moved_(std::move(moved)),
          notifier_(xcb_get_file_descriptor(c_->get()), QSocketNotifier::Read) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { read(); });
    }

    // All that arrived together counts as one movement.
    void read() {
        unsigned long moved = 0;
        // One read of the socket; the rest of what arrived is already queued.
        for (xcb_generic_event_t* event = xcb_poll_for_event(c_->get()); event;
             event = xcb_poll_for_queued_event(c_->get())) {
            if ((event->response_type & 0x7F) == XCB_GE_GENERIC) {
                const auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(event);
                if (ge->extension == opcode_ && ge->event_type == XCB_INPUT_RAW_MOTION)
                    ++moved;
            }
            std::free(event);
        }
        if (xcb_connection_has_error(c_->get()))
            notifier_.setEnabled(false);
        if (moved)
            moved_(moved);
    }

    std::unique_ptr<platform::x11::XcbConnection> c_;
    uint8_t opcode_;
    std::function<void(unsigned long)> moved_;
    QSocketNotifier notifier_;
};

} // namespace

struct QtPointerMonitor::State {
    std::unique_ptr<QTimer> timer;
    std::unique_ptr<RawMotion> raw;
    std::map<unsigned long, std::function<void()>> handlers;
    unsigned long nextId = 1;
    QPoint last;
    unsigned long rawEvents = 0;
    std::optional<QPoint> reporting; // while the handlers of a movement run
    std::vector<std::weak_ptr<platform::x11::X11PointerFollower>> followers;
    unsigned long followerEvents = 0; // heard by followers that have gone

    void forgetFollowers() {
        std::erase_if(followers, [](const auto& f) { return f.expired(); });
    }

    // Tells the handlers when the pointer is somewhere else than last time.
    // A raw motion event: while they keep coming, the slow look has nothing to catch.
    void rawMotion(unsigned long events) {
        rawEvents += events;
        if (timer && timer->isActive())
            timer->start();
        look();
    }
    void look() {
        const QPoint now = raw ? raw->pointer().value_or(last) : QCursor::pos();
        if (now == last)
            return;
        last = now;
        // A handler may drop its own token (or another's) while running.
        std::vector<unsigned long> ids;
        for (auto& [id, h] : handlers)
            ids.push_back(id);
        // The handlers ask where the pointer is: the place just read is the answer. What they
        // change in the program's windows reaches the server as one update when they are done.
        reporting = now;
        TurnScope turn;
        for (unsigned long id : ids) {
            auto found = handlers.find(id);
            if (found == handlers.end())
                continue;
            auto handler = found->second;
            handler();
        }
        reporting.reset();
    }
    void stop() {
        raw.reset();
        if (timer)
            timer->stop();
    }
};

class QtPointerMonitor::Token : public MonitorToken {
public:
    Token(std::weak_ptr<State> state, unsigned long id) : state_(std::move(state)), id_(id) {}
    ~Token() override {
        auto state = state_.lock();
        if (!state)
            return;
        state->handlers.erase(id_);
        if (state->handlers.empty())
            state->stop();
    }

private:
    std::weak_ptr<State> state_;
    unsigned long id_;
};

class QtPointerMonitor::FollowToken : public MonitorToken {
public:
    FollowToken(std::weak_ptr<State> state,
                std::shared_ptr<platform::x11::X11PointerFollower> follower)
        : state_(std::move(state)), follower_(std::move(follower)) {}
    ~FollowToken() override {
        const unsigned long heard = follower_->rawMotionEvents();
        follower_.reset();
        if (auto state = state_.lock()) {
            state->followerEvents += heard;
            state->forgetFollowers();
        }
    }

private:
    std::weak_ptr<State> state_;
    std::shared_ptr<platform::x11::X11PointerFollower> follower_;
};

QtPointerMonitor::QtPointerMonitor() : state_(std::make_shared<State>()) {}

QtPointerMonitor::~QtPointerMonitor() = default;

bool QtPointerMonitor::isAvailable() const {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QString name = QGuiApplication::platformName();
    return name != "offscreen" && name != "minimal" && QGuiApplication::primaryScreen();
}

bool QtPointerMonitor::hearsRawMotion() const {
    if (state_->raw)
        return true;
    for (const auto& follower : state_->followers)
        if (!follower.expired())
            return true;
    return false;
}

std::unique_ptr<MonitorToken> QtPointerMonitor::addPointerFollower(Window& window) {
    auto* own = dynamic_cast<QtOverlayWindow*>(&window);
    if (!own || !isAvailable() || QGuiApplication::platformName() != "xcb")
        return nullptr;
    std::shared_ptr<platform::x11::X11PointerFollower> follower =
        platform::x11::X11PointerFollower::start();
    if (!follower) {
        qCInfo(qtBackend, "no pointer follower (XInput 2.2 missing)");
        return nullptr;
    }
    own->followWith(follower);
    state_->followers.push_back(follower);
    return std::make_unique<FollowToken>(state_, std::move(follower));
}

std::unique_ptr<MonitorToken> QtPointerMonitor::addGlobalMonitor(unsigned eventMask,
                                                                 std::function<void()> handler) {
    if (!isAvailable() || !(eventMask & PointerMovementMask) || !handler) {
        qCInfo(qtBackend, "pointer monitor refused (platform %s)",
               qPrintable(QGuiApplication::platformName()));
        return nullptr;
    }
    State& state = *state_;
    if (!state.timer) {
        state.timer = std::make_unique<QTimer>();
        QObject::connect(state.timer.get(), &QTimer::timeout, [&state] { state.look(); });
    }
    const unsigned long id = state.nextId++;
    state.handlers.emplace(id, std::move(handler));
    if (!state.timer->isActive()) {
        state.last = QCursor::pos();
        if (QGuiApplication::platformName() == "xcb")
            state.raw = RawMotion::open([&state](unsigned long n) { state.rawMotion(n); });
        state.timer->setTimerType(state.raw ? Qt::CoarseTimer : Qt::PreciseTimer);
        state.timer->start(state.raw ? FallbackInterval : PollInterval);
    }
    return std::make_unique<Token>(state_, id);
}

unsigned long QtPointerMonitor::rawMotionEvents() const {
    unsigned long heard = state_->rawEvents + state_->followerEvents;
    for (const auto& weak : state_->followers)
        if (auto follower = weak.lock())
            heard += follower->rawMotionEvents();
    return heard;
}

Point QtPointerMonitor::mouseLocation() const {
    if (!isAvailable())
        return Point{};
    // Asked only when no movement is being reported: each asking is a round trip.
    const QPoint pos = state_->reporting ? *state_->reporting : QCursor::pos();
    const QRect main = QGuiApplication::primaryScreen()->geometry();
    // Bottom-left origin: the pointer on the top row of the main display is at y = height.
    return Point{double(pos.x() - main.x()), double(main.y() + main.height() - pos.y())};
}

} // namespace platform::qtbackend
