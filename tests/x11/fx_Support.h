#pragma once

// Helpers of the X11 effect-backend tests: windows of another process, the server's stacking
// order, waiting with a deadline.

#include "platform/x11/XcbConnection.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fx {

inline bool haveDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

// Polls a condition, running the event loop, until it holds or the deadline passes.
inline bool waitUntil(const std::function<bool()>& condition, int milliseconds = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (true) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        QThread::msleep(10);
    }
}

// Lets the event loop and the X server settle for a short moment (a negative check).
inline void settle(int milliseconds = 300) {
    waitUntil([] { return false; }, milliseconds);
}

// What a helper window of another process looks like. Geometry in X coordinates.
struct WindowSpec {
    std::string name = "fx-window";
    int x = 100, y = 100, width = 300, height = 200;
    std::string color = "#ffffff";
    std::string type = "normal"; // normal, desktop, tool
};

// A top-level window shown by a child process (this test program run again), so its owner pid
// differs from ours. It reports its X window id and the mouse presses it receives.
class ChildWindow {
public:
    explicit ChildWindow(const WindowSpec& spec);
    ~ChildWindow();
    bool started() const { return window_ != 0; }
    unsigned window() const { return window_; }
    long pid() const { return process_.processId(); }
    // Presses received so far ("x y" in window coordinates).
    std::vector<std::string> presses();

private:
    void readOutput();
    QProcess process_;
    unsigned window_ = 0;
    std::vector<std::string> presses_;
    std::string buffer_;
};

// The root's children, bottom to top.
std::vector<unsigned> rootChildren(platform::x11::XcbConnection& c);
// The child of the root holding a window.
unsigned topLevel(platform::x11::XcbConnection& c, unsigned window);
// Position in rootChildren, -1 when absent.
int stackIndex(platform::x11::XcbConnection& c, unsigned window);
bool isMapped(platform::x11::XcbConnection& c, unsigned window);
// One pixel of the screen as the user sees it (0xRRGGBB).
unsigned screenPixel(platform::x11::XcbConnection& c, int x, int y);
// Runs a tool (xdotool and the like) and waits for it; its standard output.
std::string run(const QString& program, const QStringList& arguments);
// xdotool's idea of the pointer, in X coordinates (top left origin); (-1, -1) when unknown.
std::pair<int, int> xPointer();

} // namespace fx
