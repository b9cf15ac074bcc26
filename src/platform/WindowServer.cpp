#include "platform/WindowServer.h"

#include <atomic>

namespace platform {

WindowSnapshot::WindowSnapshot() {
    static std::atomic<std::uint64_t> next{1};
    serial_ = next++;
}

namespace {

// The list read once; points asked of the server.
class ListSnapshot : public WindowSnapshot {
public:
    ListSnapshot(const WindowServer& server, unsigned options)
        : server_(server), list_(server.windowList(options)) {}
    const std::optional<std::vector<WindowInfo>>& windowList() const override { return list_; }
    long windowNumberAtPoint(Point point) const override {
        return server_.windowNumberAtPoint(point, 0);
    }

private:
    const WindowServer& server_;
    std::optional<std::vector<WindowInfo>> list_;
};

} // namespace

std::shared_ptr<const WindowSnapshot> WindowServer::snapshot(unsigned options) const {
    return std::make_shared<ListSnapshot>(*this, options);
}

} // namespace platform
