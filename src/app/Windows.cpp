#include "app/Windows.h"

namespace {

// Before main() or a test installs the views' factory: nothing opens.
class NoWindows : public Windows {
public:
    OpenWindow* openPane(const std::string&, const std::string&, std::function<void()>) override {
        return nullptr;
    }
    DVUninstallerViewController* openUninstallerWindow(const platform::Url&, bool, bool,
                                                       const std::string&) override {
        return nullptr;
    }
    void bringUninstallerWindowToFront(DVUninstallerViewController*) override {}
    std::optional<platform::Url>
    uninstallerWindowAppPath(const DVUninstallerViewController*) override {
        return std::nullopt;
    }
};

std::shared_ptr<Windows>& slot() {
    static std::shared_ptr<Windows> windows = std::make_shared<NoWindows>();
    return windows;
}

} // namespace

Windows& Windows::installed() {
    return *slot();
}

void Windows::install(std::shared_ptr<Windows> windows) {
    slot() = windows ? std::move(windows) : std::make_shared<NoWindows>();
}
