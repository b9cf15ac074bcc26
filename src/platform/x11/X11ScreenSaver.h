#pragma once

#include "platform/PowerAssertions.h"

#include <memory>

namespace platform::x11 {

class XcbConnection;

// The X server's own screen saver. An assertion resets its idle timer (and with it the display
// power-saving timers), which is what user input does; starting the saver forces it on.
class X11ScreenSaver : public PowerAssertions {
public:
    // Connects to $DISPLAY, or to the given display.
    explicit X11ScreenSaver(const char* display = nullptr);
    ~X11ScreenSaver() override;

    bool isAvailable() const override;
    std::optional<AssertionId> createAssertion(const std::string& type, int level,
                                               const std::string& name) override;
    // The reset already happened; there is nothing to hold or give back.
    void releaseAssertion(AssertionId) override {}
    bool startScreenSaver() override;

private:
    bool force(bool activate);

    std::unique_ptr<XcbConnection> connection_;
    AssertionId nextId_ = 1;
};

} // namespace platform::x11
