#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

using AssertionId = std::uint32_t;

// Keeps the display awake and starts the screen saver. An assertion here is a moment of user
// activity declared to the desktop: it postpones the screen saver and display power saving by
// the desktop's whole idle time, so one created every second keeps the display on.
class PowerAssertions {
public:
    virtual ~PowerAssertions() = default;
    // False when nothing here can hold the display awake.
    virtual bool isAvailable() const = 0;
    // Absent when no assertion could be made.
    virtual std::optional<AssertionId> createAssertion(const std::string& type, int level,
                                                       const std::string& name) = 0;
    virtual void releaseAssertion(AssertionId id) = 0;
    // Starts the screen saver now; false when nothing took the request.
    virtual bool startScreenSaver() = 0;
};

// Several backends as one: an assertion goes to every available backend (the desktop's idle
// timer and the display server's are separate clocks), the screen saver to the first that
// starts it.
class PowerAssertionChain : public PowerAssertions {
public:
    explicit PowerAssertionChain(std::vector<std::shared_ptr<PowerAssertions>> backends);
    bool isAvailable() const override;
    std::optional<AssertionId> createAssertion(const std::string& type, int level,
                                               const std::string& name) override;
    void releaseAssertion(AssertionId id) override;
    bool startScreenSaver() override;

private:
    struct Held {
        AssertionId id = 0;
        std::vector<std::pair<PowerAssertions*, AssertionId>> parts;
    };
    std::vector<std::shared_ptr<PowerAssertions>> backends_;
    std::vector<Held> held_;
    AssertionId nextId_ = 1;
};

} // namespace platform
