#include "platform/qt/QtPointerMonitor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace platform::qtbackend {

namespace {
constexpr int PollInterval = 16; // ms: about one screen refresh
} // namespace

struct QtPointerMonitor::State {
    std::unique_ptr<QTimer> timer;
    std::map<unsigned long, std::function<void()>> handlers;
    unsigned long nextId = 1;
    QPoint last;
};

class QtPointerMonitor::Token : public MonitorToken {
public:
    Token(std::weak_ptr<State> state, unsigned long id) : state_(std::move(state)), id_(id) {}
    ~Token() override {
        auto state = state_.lock();
        if (!state)
            return;
        state->handlers.erase(id_);
        if (state->handlers.empty() && state->timer)
            state->timer->stop();
    }

private:
    std::weak_ptr<State> state_;
    unsigned long id_;
};

QtPointerMonitor::QtPointerMonitor() : state_(std::make_shared<State>()) {}

QtPointerMonitor::~QtPointerMonitor() = default;

bool QtPointerMonitor::isAvailable() const {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QString name = QGuiApplication::platformName();
    return name != "offscreen" && name != "minimal" && QGuiApplication::primaryScreen();
}

std::unique_ptr<MonitorToken> QtPointerMonitor::addGlobalMonitor(unsigned eventMask,
                                                                 std::function<void()> handler) {
    if (!isAvailable() || !(eventMask & PointerMovementMask) || !handler)
        return nullptr;
    if (!state_->timer) {
        state_->timer = std::make_unique<QTimer>();
        state_->timer->setInterval(PollInterval);
        state_->timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(state_->timer.get(), &QTimer::timeout, [this] { poll(); });
    }
    const unsigned long id = state_->nextId++;
    state_->handlers.emplace(id, std::move(handler));
    if (!state_->timer->isActive()) {
        state_->last = QCursor::pos();
        state_->timer->start();
    }
    return std::make_unique<Token>(state_, id);
}

void QtPointerMonitor::poll() {
    const QPoint now = QCursor::pos();
    if (now == state_->last)
        return;
    state_->last = now;
    // A handler may drop its own token (or another's) while running.
    std::vector<unsigned long> ids;
    for (auto& [id, h] : state_->handlers)
        ids.push_back(id);
    for (unsigned long id : ids) {
        auto found = state_->handlers.find(id);
        if (found == state_->handlers.end())
            continue;
        auto handler = found->second;
        handler();
    }
}

Point QtPointerMonitor::mouseLocation() const {
    if (!isAvailable())
        return Point{};
    const QPoint pos = QCursor::pos();
    const QRect main = QGuiApplication::primaryScreen()->geometry();
    // Bottom-left origin: the pointer on the top row of the main display is at y = height.
    return Point{double(pos.x() - main.x()), double(main.y() + main.height() - pos.y())};
}

} // namespace platform::qtbackend
