#pragma once

// Helpers of the X11 effect-backend tests: windows of another process, the server's stacking
// order, waiting with a deadline.

#include "platform/x11/XcbConnection.h"
#include "support/EventWait.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fx {

inline bool haveDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

// A test on the session's X server with a connection of its own; skipped without a server.
class XServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveDisplay())
            GTEST_SKIP() << "no X server";
        x = platform::x11::XcbConnection::open();
        ASSERT_TRUE(x);
    }
    // For fixtures that add to the set-up: true when the test goes on.
    bool setUpServer() {
        XServerTest::SetUp();
        return !IsSkipped() && !HasFatalFailure();
    }
    // Waits until the server has handled every request sent so far on our connection.
    void sync() {
        std::free(xcb_get_input_focus_reply(x->get(), xcb_get_input_focus(x->get()), nullptr));
    }
    std::unique_ptr<platform::x11::XcbConnection> x;
};

// Polls a condition, running the event loop, until it holds or the deadline passes.
using testing_support::waitUntil;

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

// A top-level window shown by a child process (the window helper program), so its owner pid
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

// A session bus of the test's own, its sockets in folder: no service activation, nothing but
// the test and its children on it. Ended with the object.
class PrivateBus {
public:
    explicit PrivateBus(const std::string& folder);
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    // Empty when the daemon did not start or printed no address.
    const QString& address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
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
// The drawn part of a shaped window (its bounding shape), in root coordinates: x0, y0, x1, y1;
// absent when the window has no rectangles.
std::optional<std::array<int, 4>> shapeExtents(platform::x11::XcbConnection& c, unsigned window);
// xdotool's idea of the pointer, in X coordinates (top left origin); (-1, -1) when unknown.
std::pair<int, int> xPointer();

} // namespace fx
