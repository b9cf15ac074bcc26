#pragma once

#include "platform/Window.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::testing {

// Everything done to one window, kept by the factory so a test can read it after the window is
// gone. `calls` lists every call by name, in order.
struct WindowRecord {
    long windowNumber = 0;
    Rect contentRect;
    unsigned createdStyleMask = 0;
    int backing = 0;
    bool defer = false;

    Rect frame;
    unsigned styleMask = 0;
    long level = NormalWindowLevel;
    unsigned collectionBehavior = 0;
    bool opaque = true;
    Color backgroundColor = Color{1, 1, 1, 1};
    bool ignoresMouseEvents = false;
    bool visible = false;
    std::optional<Image> contentsImage;
    std::vector<std::shared_ptr<View>> subviews;

    int orderFrontCount = 0;
    int orderOutCount = 0;
    std::vector<long> orderedBelow; // the window number of every orderBelow call
    int displayRequests = 0;        // redraws asked for by the window's views
    std::vector<std::string> calls;

    int count(const std::string& call) const;
};

class RecordingWindow : public Window {
public:
    explicit RecordingWindow(std::shared_ptr<WindowRecord> record) : record_(std::move(record)) {}

    long windowNumber() const override { return record_->windowNumber; }
    Rect frame() const override { return record_->frame; }
    void setFrame(Rect frame, bool display) override;
    void setStyleMask(unsigned mask) override;
    long level() const override { return record_->level; }
    void setLevel(long level) override;
    void setCollectionBehavior(unsigned behavior) override;
    void setOpaque(bool opaque) override;
    void setBackgroundColor(Color color) override;
    Color backgroundColor() const override { return record_->backgroundColor; }
    void setIgnoresMouseEvents(bool ignores) override;
    bool ignoresMouseEvents() const override { return record_->ignoresMouseEvents; }
    void orderFrontRegardless() override;
    void orderOut() override;
    void orderBelow(long windowNumber) override;
    bool isVisible() const override { return record_->visible; }
    void setContentsImage(const Image& image) override;
    void addSubview(std::shared_ptr<View> view) override;

    const WindowRecord& record() const { return *record_; }

private:
    std::shared_ptr<WindowRecord> record_;
};

// Makes RecordingWindows (numbered from firstWindowNumber) unless told to refuse.
class RecordingWindowFactory : public WindowFactory {
public:
    bool available = true;
    bool refuse = false; // createWindow answers nullptr
    long firstWindowNumber = 90001;
    std::vector<std::shared_ptr<WindowRecord>> windows; // every window made, in order
    int createRequests = 0;

    bool isAvailable() const override { return available; }
    std::unique_ptr<Window> createWindow(Rect contentRect, unsigned styleMask, int backing,
                                         bool defer) override;
};

} // namespace platform::testing
