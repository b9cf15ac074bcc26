#include "platform/testing/ScriptedWindowServer.h"

namespace platform::testing {

std::optional<std::vector<WindowInfo>> ScriptedWindowServer::windowList(unsigned options) const {
    listQueries.push_back(options);
    if (!available)
        return std::nullopt;
    return list;
}

long ScriptedWindowServer::windowNumberAtPoint(Point point, long /*belowWindowNumber*/) const {
    pointQueries.push_back(point);
    auto found = pointAnswers.find({point.x, point.y});
    return found != pointAnswers.end() ? found->second : pointDefault;
}

std::optional<Image> ScriptedWindowServer::imageOfWindow(long windowNumber) const {
    imageQueries.push_back(windowNumber);
    auto found = windowImages.find(windowNumber);
    if (found == windowImages.end())
        return std::nullopt;
    return found->second;
}

WindowInfo windowEntry(long number, pid_t ownerPID, std::string name, long layer) {
    WindowInfo info;
    info.number = number;
    info.ownerPID = ownerPID;
    info.name = std::move(name);
    info.layer = layer;
    return info;
}

Image solidImage(int width, int height, std::uint32_t argb) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), argb);
    return image;
}

} // namespace platform::testing
