#pragma once

#include "platform/Pasteboard.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct zwlr_data_control_device_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;

namespace platform::wayland {

class WaylandConnection;

// The clipboard through the compositor's data control: every change of the selection is an event
// (the change count costs nothing to read), and the selection is read and set without focus.
// What another program offers is read at most once per change, through a pipe, with a size cap
// and a deadline: a source that never writes costs one wait, and later questions about the same
// change are answered at once.
class WaylandPasteboard : public Pasteboard {
public:
    explicit WaylandPasteboard(std::shared_ptr<WaylandConnection> connection);
    ~WaylandPasteboard() override;

    // The compositor lets the program read and set the selection.
    bool isAvailable() const;

    long changeCount() const override { return count_; }
    // Every change is an event of the compositor: told on the next turn of the event loop.
    bool setChangeHandler(std::function<void()> handler) override;
    std::optional<std::string> string() override;
    bool hasRichText() override;
    bool isMarkedSecret() override;
    void clearContents() override;
    void setString(const std::string& text) override;

    void setOwnerTimeout(std::chrono::milliseconds timeout) { ownerTimeout_ = timeout; }
    static constexpr std::size_t maxBytes = 64u << 20;
    // Types kept per offer; an offer of more keeps the first ones.
    static constexpr std::size_t maxTypes = 256;

    // Callbacks of the C listeners.
    struct Offer;
    void offerMade(zwlr_data_control_offer_v1* offer);
    void offerType(zwlr_data_control_offer_v1* offer, const char* type);
    void selectionChanged(zwlr_data_control_offer_v1* offer);
    void deviceFinished();
    struct Source;
    void sourceSend(zwlr_data_control_source_v1* source, const char* type, int fd);
    void sourceCancelled(zwlr_data_control_source_v1* source);

private:
    // The bytes of one type of the current selection; absent when it cannot be had in time.
    std::optional<std::string> fetch(const std::string& type);
    bool offers(const char* type) const;
    void setSource(std::optional<std::string> text);
    void changed();

    std::shared_ptr<WaylandConnection> connection_;
    zwlr_data_control_device_v1* device_ = nullptr;
    std::vector<std::unique_ptr<Offer>> incoming_; // offers announced, not yet the selection
    std::unique_ptr<Offer> selection_;
    std::unique_ptr<Source> own_; // the program's own selection while it holds it
    std::shared_ptr<void> observer_;
    long count_ = 0;
    std::function<void()> changeHandler_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::chrono::milliseconds ownerTimeout_{1000};
};

} // namespace platform::wayland
