#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_seat;
struct wl_output;
struct wl_proxy;
struct zwlr_layer_shell_v1;
struct zwlr_foreign_toplevel_manager_v1;
struct zwp_idle_inhibit_manager_v1;

namespace platform::wayland {

// The data control protocols a compositor may offer: the standard one, or the wlroots one that
// came before it. Both have the same requests and events.
enum class DataControlFamily { none, wlr, ext };

// One output (monitor) the compositor announced, for as long as it is there.
struct Output {
    std::uint32_t name = 0; // the registry's name for it
    wl_output* output = nullptr;
    // Its name in the compositor ("HEADLESS-1", "DP-2"), as it last told; empty until it tells.
    std::string outputName;
};

// The program's own connection to the Wayland compositor, beside Qt's. Its events are read on the
// main thread when the socket has something (a socket notifier of the Qt event loop), and what
// the program asked for is sent before the loop sleeps: no thread, no timer.
class WaylandConnection {
public:
    // Connects to the compositor the environment names (WAYLAND_DISPLAY); isConnected() tells
    // whether that worked. `socketName` overrides the environment.
    explicit WaylandConnection(const std::string& socketName = {});
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    // Connected and not lost since.
    bool isConnected() const { return display_ && !lost_; }
    wl_display* display() const { return display_; }

    wl_compositor* compositor() const { return compositor_; }
    wl_shm* shm() const { return shm_; }
    wl_seat* seat() const { return seat_; }
    zwlr_layer_shell_v1* layerShell() const { return layerShell_; }
    // The data control manager (ext_data_control_manager_v1 where the compositor offers it, else
    // zwlr_data_control_manager_v1), and which of the two it is.
    wl_proxy* dataControl() const { return dataControl_; }
    DataControlFamily dataControlFamily() const { return dataControlFamily_; }
    bool hasToplevelManager() const { return toplevelName_ != 0; }
    // A binding of the toplevel list of its own, which the caller destroys. Bound on request:
    // the compositor announces every open window at once, to the listener the caller adds
    // before the next dispatch.
    zwlr_foreign_toplevel_manager_v1* bindToplevelManager();
    zwp_idle_inhibit_manager_v1* idleInhibitManager() const { return idleInhibit_; }
    std::uint32_t layerShellVersion() const { return layerShellVersion_; }

    const std::vector<Output>& outputs() const { return outputs_; }

    // Observers of outputs coming and going, of the compositor taking back a global the program
    // bound, and of the connection's loss. An output's removal is told before its wl_output is
    // destroyed; another global's after this connection has let go of it (its getter answers
    // null from then on). The returned token removes the observer when dropped.
    struct Observer {
        std::function<void(const Output&)> outputAdded;
        std::function<void(const Output&)> outputRemoved;
        std::function<void(const std::string& interface)> globalGone;
        std::function<void()> lost;
    };
    std::shared_ptr<void> observe(Observer observer);

    // Sends what is queued; reads and handles what has arrived. Called by the event loop, and by
    // whoever needs an answer now.
    void flush();
    // Waits until the compositor has handled every request sent so far (and its answers have been
    // handled here). False when the connection is gone.
    bool roundtrip();

    // Registry callbacks (called from the C listener).
    void globalAdded(std::uint32_t name, const char* interface, std::uint32_t version);
    void globalRemoved(std::uint32_t name);
    void outputNamed(wl_output* output, const char* name);
    // The registry's name of the global of that interface the program uses; 0 when none.
    std::uint32_t globalName(const std::string& interface) const;

private:
    void readEvents();
    // `failure`: the errno of the call that failed, when the display keeps none.
    void markLost(int failure = 0);
    void releaseGlobal(const std::string& interface);
    // Binds the data control the compositor offers, the standard one first, when none is bound.
    void bindDataControl();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    std::uint32_t layerShellVersion_ = 0;
    struct Offered {
        std::uint32_t name = 0;
        std::uint32_t version = 0;
    };
    // The data control globals as announced; one is bound once every global is known.
    Offered extDataControl_;
    Offered wlrDataControl_;
    bool globalsKnown_ = false;
    wl_proxy* dataControl_ = nullptr;
    DataControlFamily dataControlFamily_ = DataControlFamily::none;
    std::uint32_t toplevelName_ = 0;
    std::uint32_t toplevelVersion_ = 0;
    zwp_idle_inhibit_manager_v1* idleInhibit_ = nullptr;
    // The registry's names of the globals above, by interface.
    std::map<std::string, std::uint32_t> names_;
    std::vector<Output> outputs_;
    std::uint32_t outputVersion_ = 0;
    std::map<std::uint64_t, Observer> observers_;
    std::uint64_t nextObserver_ = 1;
    // Belongs to the application object, which may be gone before this connection.
    QPointer<QSocketNotifier> notifier_;
    QMetaObject::Connection beforeSleep_;
    std::shared_ptr<bool> alive_;
    bool lost_ = false;
};

} // namespace platform::wayland
