#include "platform/x11/X11TurnFacts.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <unistd.h>

namespace platform::x11 {

namespace {

// Touched on the main thread only.
std::optional<TurnFacts>& current() {
    static std::optional<TurnFacts> facts;
    return facts;
}

// Set while a drop of the facts is queued for the next turn of the event loop.
bool& dropQueued() {
    static bool queued = false;
    return queued;
}

} // namespace

std::map<pid_t, ActivationPolicy> policiesOf(const std::vector<PolicyWindow>& windows,
                                             bool haveClientList, xcb_atom_t normalType,
                                             xcb_atom_t skipTaskbarState) {
    std::map<pid_t, ActivationPolicy> policies;
    const pid_t self = getpid();
    for (const PolicyWindow& w : windows) {
        if (!w.pid || !w.viewable)
            continue;
        if (w.overrideRedirect && *w.pid == self)
            continue;
        const bool ordinary =
            (w.types.empty() || w.types.front() == normalType) &&
            std::find(w.states.begin(), w.states.end(), skipTaskbarState) == w.states.end();
        const bool taskbarWindow =
            !w.overrideRedirect && ordinary && (!w.topLevel || !haveClientList);
        ActivationPolicy& policy =
            policies.try_emplace(*w.pid, ActivationPolicy::Accessory).first->second;
        if (taskbarWindow)
            policy = ActivationPolicy::Regular;
    }
    return policies;
}

bool canKeepTurnFacts() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void keepTurnFacts(TurnFacts facts) {
    if (!canKeepTurnFacts())
        return;
    current() = std::move(facts);
    if (dropQueued())
        return;
    dropQueued() = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        current().reset();
        dropQueued() = false;
    });
}

bool readTurnFacts(const std::function<void(const TurnFacts&)>& reader) {
    if (!canKeepTurnFacts() || !current())
        return false;
    reader(*current());
    return true;
}

void updateTurnFacts(const std::function<void(TurnFacts&)>& update) {
    if (canKeepTurnFacts() && current())
        update(*current());
}

} // namespace platform::x11
