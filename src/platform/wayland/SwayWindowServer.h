#pragma once

#include "platform/WindowServer.h"
#include "platform/wayland/SwayTree.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform::wayland {

class SwayIpc;
class WaylandConnection;

// A reading of sway's tree. Beside the window list (in the program's global coordinates) it
// keeps each window's place in sway's layout, where the dim's surfaces cut their hole.
class SwayWindowSnapshot : public WindowSnapshot {
public:
    SwayWindowSnapshot(std::shared_ptr<const SwayTree> tree, unsigned options);
    const std::optional<std::vector<WindowInfo>>& windowList() const override { return list_; }
    long windowNumberAtPoint(Point point) const override;
    // Every window of the tree belongs to an application the user works in.
    std::optional<ActivationPolicy> activationPolicyOf(pid_t pid) const override;
    std::optional<LayoutRect> layoutRectOf(long windowNumber) const;
    const SwayTree* tree() const { return tree_.get(); }

    static std::vector<WindowInfo> listOf(const SwayTree& tree);

private:
    std::shared_ptr<const SwayTree> tree_;
    std::optional<std::vector<WindowInfo>> list_;
};

// The window list of sway (or i3) from its IPC: the windows are the tree's application windows
// (numbered by their container ids), their bounds the containers' places, only the workspaces
// each output shows count as on screen, and the focused window comes first. The tree is read
// again at every window, workspace and output event sway reports, and the change handler is told
// then: nothing is asked while nothing changes.
class SwayWindowServer : public WindowServer {
public:
    // `socketPath` empty: the one SWAYSOCK (or I3SOCK) names.
    explicit SwayWindowServer(std::string socketPath = {});
    ~SwayWindowServer() override;

    // The IPC answered with a tree and has not gone away since.
    bool isAvailable() const override;
    std::optional<std::vector<WindowInfo>> windowList(unsigned options) const override;
    long windowNumberAtPoint(Point point, long belowWindowNumber) const override;
    std::optional<Image> imageOfWindow(long) const override { return std::nullopt; }
    // The picture swaybg shows on the main output, drawn as swaybg draws it.
    std::optional<Image> desktopBackgroundImage() const override;
    long desktopIconWindowLevel() const override { return DesktopIconWindowLevel; }
    std::shared_ptr<const WindowSnapshot> snapshot(unsigned options) const override;
    bool setChangeHandler(std::function<void()> handler) override;

    // Whether the IPC is that of the compositor on the other end of the Wayland connection
    // (SWAYSOCK may be left over from another session).
    bool servesDisplay(const WaylandConnection& connection) const;

    // Called once the IPC has gone away (after the change handler).
    std::function<void()> onLost;

    // The tree as last read; null when none could be had.
    std::shared_ptr<const SwayTree> tree() const { return tree_; }
    // Trees read since the start (for tests and measurements).
    std::uint64_t treesRead() const { return treesRead_; }

private:
    void handle(std::uint32_t type, const std::string& payload);
    void askTree();

    std::unique_ptr<SwayIpc> ipc_;
    std::shared_ptr<const SwayTree> tree_;
    mutable std::shared_ptr<const SwayWindowSnapshot> last_;
    mutable unsigned lastOptions_ = 0;
    std::function<void()> handler_;
    int treesAsked_ = 0;
    bool stale_ = false;
    std::uint64_t treesRead_ = 0;
};

} // namespace platform::wayland
