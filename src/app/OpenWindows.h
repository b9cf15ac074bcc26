#pragma once

#include <cstddef>

// The program's open windows: the panes and the uninstaller and history windows. While none is
// open the program is an accessory (no taskbar entry); the first to open makes it a regular
// application and the last to close makes it an accessory again. Every window that opens comes
// to the front.
class OpenWindows {
public:
    static OpenWindows& shared();

    // Held by a window from the moment it shows until it closes.
    class Membership {
    public:
        Membership();
        ~Membership();
        Membership(const Membership&) = delete;
        Membership& operator=(const Membership&) = delete;
    };

    std::size_t count() const { return count_; }

private:
    void join();
    void leave();
    std::size_t count_ = 0;
};
