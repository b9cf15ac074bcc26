#include "platform/wayland/SwayWindowServer.h"

#include "platform/wayland/FocusTiming.h"
#include "platform/wayland/SwayBackground.h"
#include "platform/wayland/SwayIpc.h"
#include "platform/wayland/WaylandConnection.h"

#include <QLoggingCategory>

#include <wayland-client.h>

#include <cmath>
#include <ctime>
#include <sys/socket.h>

namespace platform::wayland {

namespace {

Q_LOGGING_CATEGORY(focusTiming, "tolvane.wayland.focus", QtWarningMsg)

constexpr auto firstAnswer = std::chrono::milliseconds(1000);

const SwayOutput* mainOutput(const SwayTree& tree) {
    return tree.outputs.empty() ? nullptr : &tree.outputs.front();
}

// Global coordinates put the origin at the bottom left of the main output, y up.
Rect toGlobal(const LayoutRect& r, const LayoutRect& main) {
    return Rect{{double(r.x - main.x), double(main.y + main.height - (r.y + r.height))},
                {double(r.width), double(r.height)}};
}

long windowAtGlobal(const SwayTree& tree, Point point) {
    const SwayOutput* main = mainOutput(tree);
    if (!main)
        return 0;
    const int x = main->rect.x + static_cast<int>(std::floor(point.x));
    const int y = main->rect.y + main->rect.height - 1 - static_cast<int>(std::floor(point.y));
    return tree.windowAt(x, y);
}

} // namespace

void logFocusTiming(const char* step) {
    if (!focusTiming().isDebugEnabled())
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    qCDebug(focusTiming, "%s %lld", step,
            static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
}

std::vector<WindowInfo> SwayWindowSnapshot::listOf(const SwayTree& tree) {
    std::vector<WindowInfo> list;
    const SwayOutput* main = mainOutput(tree);
    for (const SwayWindow& w : tree.windows) {
        WindowInfo info;
        info.layer = 0;
        info.number = w.id;
        info.ownerPID = w.pid;
        info.name = w.name;
        info.ownerName = w.appId;
        if (main)
            info.bounds = toGlobal(w.rect, main->rect);
        list.push_back(std::move(info));
    }
    return list;
}

SwayWindowSnapshot::SwayWindowSnapshot(std::shared_ptr<const SwayTree> tree, unsigned)
    : tree_(std::move(tree)) {
    if (tree_)
        list_ = listOf(*tree_);
}

long SwayWindowSnapshot::windowNumberAtPoint(Point point) const {
    return tree_ ? windowAtGlobal(*tree_, point) : 0;
}

std::optional<ActivationPolicy> SwayWindowSnapshot::activationPolicyOf(pid_t pid) const {
    if (!tree_)
        return std::nullopt;
    for (const SwayWindow& w : tree_->windows)
        if (w.pid && *w.pid == pid)
            return ActivationPolicy::Regular;
    return std::nullopt;
}

std::optional<LayoutRect> SwayWindowSnapshot::layoutRectOf(long windowNumber) const {
    if (!tree_)
        return std::nullopt;
    if (const SwayWindow* w = tree_->find(windowNumber))
        return w->rect;
    return std::nullopt;
}

SwayWindowServer::SwayWindowServer(std::string socketPath)
    : ipc_(std::make_unique<SwayIpc>(std::move(socketPath))) {
    if (!ipc_->isConnected())
        return;
    ipc_->onMessage = [this](const IpcMessage& message) {
        handle(message.type, message.payload);
    };
    ipc_->onLost = [this] {
        tree_.reset();
        last_.reset();
        treesAsked_ = 0;
        if (handler_)
            handler_();
        if (onLost)
            onLost();
    };
    // Subscribed first, so no change falls between the first tree and the events.
    if (!ipc_->send(SwayIpc::Subscribe, R"(["window","workspace","output"])"))
        return;
    askTree();
    ipc_->waitForReplies(2, firstAnswer);
}

SwayWindowServer::~SwayWindowServer() = default;

bool SwayWindowServer::isAvailable() const {
    return ipc_->isConnected() && tree_ != nullptr;
}

void SwayWindowServer::askTree() {
    if (treesAsked_ > 0) {
        // The answer on its way may predate this change: one more is asked when it comes.
        stale_ = true;
        return;
    }
    if (ipc_->send(SwayIpc::GetTree))
        ++treesAsked_;
}

void SwayWindowServer::handle(std::uint32_t type, const std::string& payload) {
    switch (type) {
    case SwayIpc::WindowEvent:
    case SwayIpc::WorkspaceEvent:
    case SwayIpc::OutputEvent:
        logFocusTiming("event");
        askTree();
        return;
    case SwayIpc::GetTree: {
        if (treesAsked_ > 0)
            --treesAsked_;
        if (auto tree = parseSwayTree(payload)) {
            tree_ = std::make_shared<const SwayTree>(std::move(*tree));
            last_.reset();
            ++treesRead_;
        }
        if (stale_ && treesAsked_ == 0) {
            stale_ = false;
            askTree();
        }
        logFocusTiming("tree");
        if (handler_)
            handler_();
        return;
    }
    default:
        return;
    }
}

std::optional<std::vector<WindowInfo>> SwayWindowServer::windowList(unsigned) const {
    if (!tree_)
        return std::nullopt;
    return SwayWindowSnapshot::listOf(*tree_);
}

long SwayWindowServer::windowNumberAtPoint(Point point, long) const {
    return tree_ ? windowAtGlobal(*tree_, point) : 0;
}

std::shared_ptr<const WindowSnapshot> SwayWindowServer::snapshot(unsigned options) const {
    // The same reading while the tree has not been read again.
    if (!last_ || lastOptions_ != options) {
        last_ = std::make_shared<const SwayWindowSnapshot>(tree_, options);
        lastOptions_ = options;
    }
    return last_;
}

bool SwayWindowServer::setChangeHandler(std::function<void()> handler) {
    handler_ = std::move(handler);
    return ipc_->isConnected();
}

bool SwayWindowServer::servesDisplay(const WaylandConnection& connection) const {
    if (!connection.isConnected())
        return false;
    const int displayFd = wl_display_get_fd(connection.display());
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (displayFd < 0 || getsockopt(displayFd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return ipc_->peerPid() != 0 && credentials.pid == ipc_->peerPid();
}

std::optional<Image> SwayWindowServer::desktopBackgroundImage() const {
    if (!isAvailable())
        return std::nullopt;
    const SwayOutput* main = mainOutput(*tree_);
    if (!main)
        return std::nullopt;
    const auto settings = parseSwaybgArguments(swaybgArgumentsFor(ipc_->socketPath()));
    const auto setting = backgroundFor(settings, main->name);
    if (!setting)
        return std::nullopt;
    return renderBackground(*setting, main->rect.width, main->rect.height);
}

} // namespace platform::wayland
