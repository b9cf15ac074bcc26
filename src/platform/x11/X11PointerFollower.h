#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::x11 {

class XcbConnection;

// Keeps one window at a fixed offset from the pointer, on a connection and a thread of its own:
// woken by the X server's raw motion events (XInput 2.2, so a drag over another program, whose
// grab holds the pointer, moves it too), it asks where the pointer is and moves the window there
// with one configure request that also raises it. Nothing else of the program runs for a
// movement. A slow look at the pointer catches warps, which make no raw events.
class X11PointerFollower {
public:
    // Null without an X server or without XInput 2.2.
    static std::unique_ptr<X11PointerFollower> start();
    ~X11PointerFollower();
    X11PointerFollower(const X11PointerFollower&) = delete;
    X11PointerFollower& operator=(const X11PointerFollower&) = delete;

    // Moves `window` so that its top-left corner is at the pointer plus (dx, dy), now and at every
    // movement; window 0 rests (nothing is moved).
    void follow(std::uint32_t window, int dx, int dy);
    void rest() { follow(0, 0, 0); }

    // How often the pointer is looked at besides the raw events (ms).
    static constexpr int FallbackInterval = 500;
    // Raw motion events heard (for tests and measurements).
    unsigned long rawMotionEvents() const { return rawEvents_.load(std::memory_order_relaxed); }
    // Moves sent (for tests and measurements).
    unsigned long moves() const { return moves_.load(std::memory_order_relaxed); }

private:
    X11PointerFollower(std::unique_ptr<XcbConnection> c, std::uint8_t opcode, int wake);
    void run();
    // Frees an event; true for a raw motion event (counted).
    bool take(xcb_generic_event_t* event);
    // Reads the pointer and moves the window when either changed since the last move.
    void place(bool force);

    std::unique_ptr<XcbConnection> c_;
    std::uint8_t opcode_;
    int wake_; // eventfd: a new target, or the end
    std::mutex mutex_;
    std::uint32_t window_ = 0;
    int dx_ = 0;
    int dy_ = 0;
    bool changed_ = false;
    bool stopping_ = false;
    // Used by the thread only: what was last sent.
    std::uint32_t sentWindow_ = 0;
    int sentX_ = 0;
    int sentY_ = 0;
    std::atomic<unsigned long> rawEvents_{0};
    std::atomic<unsigned long> moves_{0};
    std::thread thread_;
};

} // namespace platform::x11
