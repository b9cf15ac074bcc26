#include "platform/testing/RecordingWindow.h"

#include <algorithm>

namespace platform::testing {

int WindowRecord::count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

void RecordingWindow::setFrame(Rect frame, bool /*display*/) {
    record_->frame = frame;
    record_->calls.push_back("setFrame");
}

void RecordingWindow::setStyleMask(unsigned mask) {
    record_->styleMask = mask;
    record_->calls.push_back("setStyleMask");
}

void RecordingWindow::setLevel(long level) {
    record_->level = level;
    record_->calls.push_back("setLevel");
}

void RecordingWindow::setCollectionBehavior(unsigned behavior) {
    record_->collectionBehavior = behavior;
    record_->calls.push_back("setCollectionBehavior");
}

void RecordingWindow::setOpaque(bool opaque) {
    record_->opaque = opaque;
    record_->calls.push_back("setOpaque");
}

void RecordingWindow::setBackgroundColor(Color color) {
    record_->backgroundColor = color;
    record_->calls.push_back("setBackgroundColor");
}

void RecordingWindow::setIgnoresMouseEvents(bool ignores) {
    record_->ignoresMouseEvents = ignores;
    record_->calls.push_back("setIgnoresMouseEvents");
}

void RecordingWindow::orderFrontRegardless() {
    record_->visible = true;
    ++record_->orderFrontCount;
    record_->calls.push_back("orderFrontRegardless");
}

void RecordingWindow::orderOut() {
    record_->visible = false;
    ++record_->orderOutCount;
    record_->calls.push_back("orderOut");
}

void RecordingWindow::orderBelow(long windowNumber) {
    record_->visible = true;
    record_->orderedBelow.push_back(windowNumber);
    record_->calls.push_back("orderBelow");
}

void RecordingWindow::setContentsImage(const Image& image) {
    record_->contentsImage = image;
    record_->calls.push_back("setContentsImage");
}

void RecordingWindow::addSubview(std::shared_ptr<View> view) {
    std::weak_ptr<WindowRecord> record = record_;
    view->onNeedsDisplay = [record] {
        if (auto r = record.lock())
            ++r->displayRequests;
    };
    record_->subviews.push_back(std::move(view));
    record_->calls.push_back("addSubview");
}

std::unique_ptr<Window> RecordingWindowFactory::createWindow(Rect contentRect, unsigned styleMask,
                                                             int backing, bool defer) {
    ++createRequests;
    if (refuse)
        return nullptr;
    auto record = std::make_shared<WindowRecord>();
    record->windowNumber = firstWindowNumber + static_cast<long>(windows.size());
    record->contentRect = contentRect;
    record->frame = contentRect;
    record->createdStyleMask = styleMask;
    record->styleMask = styleMask;
    record->backing = backing;
    record->defer = defer;
    windows.push_back(record);
    return std::make_unique<RecordingWindow>(record);
}

} // namespace platform::testing
