#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace platform::x11 {

class XcbConnection;

// Whether a compositing manager runs (it owns _NET_WM_CM_S<screen>), kept up to date from the
// selection's owner changes (XFixes) read on a private connection as they come, so that asking
// costs nothing and a change is reported at once.
class X11CompositorWatcher {
public:
    // The process-wide watcher (there is one compositing manager per screen).
    static X11CompositorWatcher& shared();
    ~X11CompositorWatcher();

    // Without an event loop or XFixes, asks the server each time.
    bool hasCompositingManager();
    // Called after every change of the answer.
    void onChange(std::function<void()> handler);
    bool isWatching() const { return notifier_ != nullptr; }
    // Round trips made on the watcher's connection so far (for tests: none after the start).
    std::uint64_t roundTrips() const;

private:
    X11CompositorWatcher();
    void read();

    std::unique_ptr<XcbConnection> connection_;
    std::unique_ptr<QSocketNotifier> notifier_;
    unsigned selection_ = 0;
    bool present_ = false;
    std::vector<std::function<void()>> handlers_;
};

} // namespace platform::x11
