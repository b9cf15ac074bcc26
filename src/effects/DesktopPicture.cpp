#include "cleanup/DVDiskUtility.h"
#include "platform/Platform.h"
#include "platform/Screens.h"
#include "platform/WindowServer.h"

#include <optional>

namespace {

// The main screen's background window: owned by "Dock" (or by no named owner), named
// "Desktop Picture..." and placed at the main screen's x origin.
bool isDesktopPictureWindow(const platform::WindowInfo& entry,
                            const std::optional<platform::Rect>& screenFrame) {
    if (entry.ownerName && *entry.ownerName != "Dock")
        return false;
    if (!entry.name || entry.name->rfind("Desktop Picture", 0) != 0)
        return false;
    if (!entry.bounds || !screenFrame || entry.bounds->origin.x != screenFrame->origin.x)
        return false;
    return entry.number.has_value();
}

} // namespace

std::optional<platform::Image> DVDiskUtility::desktopPictureImage() {
    auto& current = platform::Platform::current();
    auto& server = current.windowServer;
    const auto screenFrame = current.screens->mainScreenFrame();
    if (const auto list = server->windowList(platform::WindowListOptionOnScreenOnly)) {
        for (const auto& entry : *list) {
            if (!isDesktopPictureWindow(entry, screenFrame))
                continue;
            if (auto image = server->imageOfWindow(*entry.number); image && !image->isNull())
                return image;
            break;
        }
    }
    // Desktops without such a window keep their background elsewhere (on X11: the root pixmap).
    auto background = server->desktopBackgroundImage();
    if (background && background->isNull())
        return std::nullopt;
    return background;
}
