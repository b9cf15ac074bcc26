#pragma once

#include "platform/WindowServer.h"

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace platform::testing {

// A window server whose answers a test sets: the list, the window at each point and the window
// pictures. Every query is recorded.
class ScriptedWindowServer : public WindowServer {
public:
    bool available = true;
    // The answer to every list query (whatever the options); absent plays "cannot be had".
    std::optional<std::vector<WindowInfo>> list = std::vector<WindowInfo>{};
    // Window at a point, by exact point; pointDefault for any other point.
    std::map<std::pair<double, double>, long> pointAnswers;
    long pointDefault = 0;
    std::map<long, Image> windowImages;
    std::optional<Image> backgroundImage;
    long iconWindowLevel = DesktopIconWindowLevel;

    // Recorded queries.
    mutable std::vector<unsigned> listQueries; // the options of each list query
    mutable std::vector<Point> pointQueries;
    mutable std::vector<long> imageQueries;

    void setWindowAtPoint(Point point, long windowNumber) {
        pointAnswers[{point.x, point.y}] = windowNumber;
    }
    std::size_t listQueryCount() const { return listQueries.size(); }
    void clearRecords() {
        listQueries.clear();
        pointQueries.clear();
        imageQueries.clear();
    }

    bool isAvailable() const override { return available; }
    std::optional<std::vector<WindowInfo>> windowList(unsigned options) const override;
    long windowNumberAtPoint(Point point, long belowWindowNumber) const override;
    std::optional<Image> imageOfWindow(long windowNumber) const override;
    std::optional<Image> desktopBackgroundImage() const override { return backgroundImage; }
    long desktopIconWindowLevel() const override { return iconWindowLevel; }

    // Plays a server that tells of every change (the test calls changeHandler as the change).
    bool tellsChanges = false;
    std::function<void()> changeHandler;
    bool setChangeHandler(std::function<void()> handler) override {
        changeHandler = tellsChanges ? std::move(handler) : nullptr;
        return tellsChanges;
    }
};

// A list entry with every field present.
WindowInfo windowEntry(long number, pid_t ownerPID, std::string name = "", long layer = 0);

// A small picture of one colour.
Image solidImage(int width, int height, std::uint32_t argb);

} // namespace platform::testing
