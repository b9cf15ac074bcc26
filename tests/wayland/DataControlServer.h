#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wl {

// A compositor of one test, on a thread of its own, for what no compositor here offers: a seat
// and the standard data control (ext_data_control_manager_v1, version 1), playing the
// compositor's part of it. Its selection is an offer of its own or a client's source; every
// device hears each change, with a primary selection of other words announced before it; what
// the clients set as the selection is read from their sources and kept in order.
// `alsoWlr` first announces the wlroots manager too, which records being bound and does nothing.
class DataControlServer {
public:
    explicit DataControlServer(bool alsoWlr = false);
    ~DataControlServer();
    DataControlServer(const DataControlServer&) = delete;
    DataControlServer& operator=(const DataControlServer&) = delete;

    // Its socket in XDG_RUNTIME_DIR (WAYLAND_DISPLAY of it); empty when it could not be made.
    std::string socket() const;
    // The selection becomes the compositor's own offer: each type with its bytes.
    void offerSelection(const std::map<std::string, std::string>& types);
    // The text (text/plain;charset=utf-8) of each selection the clients set, in order, once read
    // to its end; none for a cleared selection or one of no text.
    std::vector<std::optional<std::string>> setSelections() const;
    // A client bound the wlroots manager.
    bool wlrBound() const;
    // The text of the primary selection announced with every change.
    static constexpr const char* primaryText = "the primary selection";

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace wl
