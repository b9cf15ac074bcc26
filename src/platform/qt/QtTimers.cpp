#include "platform/qt/QtTimers.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace platform::qtbackend {

namespace {

int milliseconds(double seconds) {
    if (!(seconds > 0))
        return 0;
    return int(std::min(std::llround(seconds * 1000.0), 0x7fffffffLL));
}

} // namespace

struct QtTimers::Registry {
    std::vector<std::shared_ptr<Timer>> live;
};

namespace {

class QtTimer : public Timer, public std::enable_shared_from_this<QtTimer> {
public:
    QtTimer(double interval, std::weak_ptr<QtTimers::Registry> registry)
        : interval_(interval), registry_(std::move(registry)), timer_(new QTimer) {
        timer_->setInterval(std::max(1, milliseconds(interval)));
    }
    ~QtTimer() override {
        timer_->stop();
        timer_->disconnect();
        // The timer may be the one whose signal is being delivered right now.
        timer_->deleteLater();
    }

    void start(std::function<void()> block) {
        std::weak_ptr<QtTimer> self = weak_from_this();
        QObject::connect(timer_, &QTimer::timeout, timer_, [self, block = std::move(block)] {
            // Held for the call: the block may invalidate and drop its own timer.
            if (auto timer = self.lock(); timer && timer->valid_ && block)
                block();
        });
        timer_->start();
    }

    void invalidate() override {
        if (!valid_)
            return;
        valid_ = false;
        timer_->stop();
        if (auto registry = registry_.lock())
            std::erase_if(registry->live, [this](const auto& t) { return t.get() == this; });
    }
    bool isValid() const override { return valid_; }
    double timeInterval() const override { return interval_; }

private:
    double interval_;
    std::weak_ptr<QtTimers::Registry> registry_;
    QTimer* timer_;
    bool valid_ = true;
};

} // namespace

QtTimers::QtTimers() : registry_(std::make_shared<Registry>()) {}

QtTimers::~QtTimers() = default;

std::shared_ptr<Timer> QtTimers::scheduledRepeatingTimer(double interval,
                                                         std::function<void()> block) {
    auto timer = std::make_shared<QtTimer>(interval, registry_);
    timer->start(std::move(block));
    registry_->live.push_back(timer);
    return timer;
}

std::size_t QtTimers::liveTimerCount() const {
    return registry_->live.size();
}

struct QtMainQueue::Inbox {
    std::thread::id mainThread = std::this_thread::get_id();
    int wakeup = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::unique_ptr<QSocketNotifier> notifier;
    std::mutex lock;
    std::deque<std::function<void()>> work;

    ~Inbox() {
        notifier.reset();
        if (wakeup >= 0)
            ::close(wakeup);
    }
    void drain() {
        std::uint64_t count = 0;
        [[maybe_unused]] auto n = ::read(wakeup, &count, sizeof count);
        std::deque<std::function<void()>> ready;
        {
            std::lock_guard guard(lock);
            ready.swap(work);
        }
        for (auto& item : ready)
            if (item)
                item();
    }
};

QtMainQueue::QtMainQueue() : inbox_(std::make_shared<Inbox>()) {
    if (inbox_->wakeup >= 0) {
        inbox_->notifier = std::make_unique<QSocketNotifier>(inbox_->wakeup, QSocketNotifier::Read);
        Inbox* inbox = inbox_.get();
        QObject::connect(inbox_->notifier.get(), &QSocketNotifier::activated,
                         [inbox] { inbox->drain(); });
    }
}

QtMainQueue::~QtMainQueue() = default;

void QtMainQueue::async(std::function<void()> work) {
    if (std::this_thread::get_id() == inbox_->mainThread || inbox_->wakeup < 0) {
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(work));
        return;
    }
    {
        std::lock_guard guard(inbox_->lock);
        inbox_->work.push_back(std::move(work));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(inbox_->wakeup, &one, sizeof one);
}

void QtMainQueue::asyncAfter(double seconds, std::function<void()> work) {
    QTimer::singleShot(milliseconds(seconds), QCoreApplication::instance(), std::move(work));
}

} // namespace platform::qtbackend
