#pragma once

#include "platform/linux/LinuxWorkspace.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

struct zwlr_foreign_toplevel_handle_v1;
struct zwlr_foreign_toplevel_manager_v1;

namespace platform::wayland {

class WaylandConnection;

// The other applications' windows from the compositor's toplevel list: which one is activated,
// and its app_id (matched to its desktop entry by the workspace). A Wayland desktop tells no
// process ids. Each handle is kept from its first event to its closing.
class WaylandToplevels : public linuxbackend::DesktopInfoProvider {
public:
    explicit WaylandToplevels(std::shared_ptr<WaylandConnection> connection);
    ~WaylandToplevels() override;

    bool isAvailable() const { return available_; }

    ActivationPolicy activationPolicyOf(pid_t) const override { return ActivationPolicy::Regular; }
    std::optional<pid_t> activeWindowPid() const override { return std::nullopt; }
    std::optional<std::string> activeWindowClass() const override;
    std::optional<std::uint64_t> activeWindowGeneration() const override { return generation_; }
    void onCurrentDesktopChanged(std::function<void()>) override {}

    // Handle callbacks (from the C listener).
    struct Toplevel {
        std::string appId;     // as last told
        std::string pendingId; // told, applied at the next done
        bool activated = false;
        bool pendingActivated = false;
    };
    void toplevelAdded(zwlr_foreign_toplevel_handle_v1* handle);
    Toplevel* find(zwlr_foreign_toplevel_handle_v1* handle);
    void toplevelDone(zwlr_foreign_toplevel_handle_v1* handle);
    void toplevelClosed(zwlr_foreign_toplevel_handle_v1* handle);
    void managerFinished();

private:
    std::shared_ptr<WaylandConnection> connection_;
    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    std::map<zwlr_foreign_toplevel_handle_v1*, Toplevel> toplevels_;
    std::shared_ptr<void> observer_;
    std::uint64_t generation_ = 1;
    bool available_ = false;
};

} // namespace platform::wayland
