#pragma once

#include "platform/Pasteboard.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wl_callback;
struct wl_proxy;

namespace platform::wayland {

class WaylandConnection;
// The requests of one data control protocol (the standard one or the wlroots one).
struct DataControlCalls;

// The clipboard through the compositor's data control (ext_data_control_manager_v1 where it is
// offered, else zwlr_data_control_manager_v1; one reader and writer for both): every change of
// the selection is an event (the change count costs nothing to read), and the selection is read
// and set without focus.
// What another program offers is read at most once per change, through a pipe, with a size cap
// and a deadline: a source that never writes costs one wait, and later questions about the same
// change are answered at once.
// The clipboard has a connection of its own beside the session's: any client may put an offer on
// the clipboard, and one of more types than the compositor can send at once makes it drop the
// receiving connection. That then costs the clipboard its link for a moment (it is made again),
// and never the program's other tools.
class WaylandPasteboard : public Pasteboard {
public:
    // `session` is the program's connection, whose compositor the clipboard's own connects to
    // (`socketName`, or the environment's WAYLAND_DISPLAY).
    explicit WaylandPasteboard(std::shared_ptr<WaylandConnection> session,
                               std::string socketName = {});
    ~WaylandPasteboard() override;

    // The compositor lets the program read and set the selection (also while the clipboard's own
    // connection is being made again).
    bool isAvailable() const;
    // The clipboard's own connection is there, with its device.
    bool isLinked() const;

    long changeCount() const override { return count_; }
    // Every change is an event of the compositor: told on the next turn of the event loop.
    bool setChangeHandler(std::function<void()> handler) override;
    std::optional<std::string> string() override;
    bool hasRichText() override;
    bool isMarkedSecret() override;
    void clearContents() override;
    void setString(const std::string& text) override;

    void setOwnerTimeout(std::chrono::milliseconds timeout) { ownerTimeout_ = timeout; }
    // What one type may hold, as on X11: twice the longest text the clipboard history keeps, so
    // that formatted text can still give that much plain text. A larger answer is refused whole.
    static constexpr std::size_t maxBytes = 8u << 20;

    // Callbacks of the C listeners, for the objects of either protocol.
    struct Offer;
    void offerMade(wl_proxy* offer);
    void offerType(wl_proxy* offer, const char* type);
    void selectionChanged(wl_proxy* offer);
    void primarySelectionChanged(wl_proxy* offer);
    void deviceFinished();
    struct Source;
    void sourceSend(wl_proxy* source, const char* type, int fd);
    void sourceCancelled(wl_proxy* source);
    void probeAnswered();

private:
    // The bytes of one type of the current selection; absent when it cannot be had in time.
    std::optional<std::string> fetch(const std::string& type);
    bool offers(const char* type) const;
    void setSource(std::optional<std::string> text);
    void applyPendingClear();
    void changed();
    void link();
    void dropLink();
    void linkLost();

    static constexpr int firstRelinkDelay = 1000; // milliseconds
    static constexpr int lastRelinkDelay = 30000;

    std::shared_ptr<WaylandConnection> session_;
    std::string socketName_;
    std::shared_ptr<void> sessionObserver_;
    bool offered_ = false;                    // the compositor offers data control, and is there
    std::shared_ptr<WaylandConnection> link_; // the clipboard's own connection
    std::shared_ptr<void> linkObserver_;
    bool relinkPending_ = false;
    int relinkDelay_ = firstRelinkDelay;
    const DataControlCalls* calls_ = nullptr; // of the protocol the device is made with
    wl_proxy* device_ = nullptr;
    wl_callback* probe_ = nullptr; // a question after an offer began, not answered yet
    std::vector<std::unique_ptr<Offer>> incoming_; // offers announced, not yet the selection
    std::unique_ptr<Offer> selection_;
    std::unique_ptr<Source> own_; // the program's own selection while it holds it
    bool clearPending_ = false;   // cleared, the compositor not told yet
    long count_ = 0;
    std::function<void()> changeHandler_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::chrono::milliseconds ownerTimeout_{1000};
};

} // namespace platform::wayland
