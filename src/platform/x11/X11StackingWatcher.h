#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace platform::x11 {

class XcbConnection;

// Calls back when another window among the root's children is mapped or restacked, read from a
// private connection (its event mask on the root is its own). Nothing keeps override-redirect
// windows on top, so the program's topmost overlays raise themselves again from here.
class X11StackingWatcher {
public:
    // isOwn tells the program's own windows, whose changes are not reported.
    X11StackingWatcher(std::function<bool(unsigned window)> isOwn, std::function<void()> changed);
    ~X11StackingWatcher();
    bool isWatching() const { return notifier_ != nullptr; }
    // Reads what has arrived without waiting, for a caller that is awake anyway (the ring
    // moving): the changes then cost the program no wake-up of their own.
    void read();

private:
    std::function<bool(unsigned)> isOwn_;
    std::function<void()> changed_;
    std::unique_ptr<XcbConnection> connection_;
    std::unique_ptr<QSocketNotifier> notifier_;
    // After a reading that held only the program's own changes (the pointer ring moving), the
    // next changes are read together a little later instead of waking the program at each one.
    std::unique_ptr<QTimer> pause_;
};

} // namespace platform::x11
