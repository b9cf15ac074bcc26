#include "platform/qt/QtTurn.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <utility>
#include <vector>

namespace platform::qtbackend {

namespace {

struct Deferred {
    QPointer<QObject> context;
    std::function<void()> work;
};

int depth = 0;
std::vector<Deferred>& pending() {
    static std::vector<Deferred> work;
    return work;
}

} // namespace

void runAtEndOfTurn(QObject* context, std::function<void()> work) {
    if (depth > 0) {
        pending().push_back({context, std::move(work)});
        return;
    }
    QTimer::singleShot(0, context, std::move(work));
}

TurnScope::TurnScope() {
    ++depth;
}

TurnScope::~TurnScope() {
    if (--depth > 0)
        return;
    // Work may defer more work: it runs in this same ending.
    ++depth;
    for (std::size_t i = 0; i < pending().size(); ++i) {
        Deferred item = std::move(pending()[i]);
        if (item.context && item.work)
            item.work();
    }
    pending().clear();
    --depth;
}

} // namespace platform::qtbackend
