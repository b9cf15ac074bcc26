#pragma once

#include "platform/PowerAssertions.h"

#include <string>
#include <vector>

namespace platform::testing {

// Records every assertion made and released, and every start of the screen saver.
class RecordingPowerAssertions : public PowerAssertions {
public:
    struct Created {
        std::string type;
        int level = 0;
        std::string name;
        AssertionId id = 0;
    };

    bool available = true;
    // False plays a power manager that refuses every assertion.
    bool createSucceeds = true;

    std::vector<Created> created;
    std::vector<AssertionId> released;
    int screenSaverStarts = 0;

    bool isAvailable() const override { return available; }
    std::optional<AssertionId> createAssertion(const std::string& type, int level,
                                               const std::string& name) override {
        if (!createSucceeds)
            return std::nullopt;
        created.push_back({type, level, name, nextId_});
        return nextId_++;
    }
    void releaseAssertion(AssertionId id) override { released.push_back(id); }
    bool startScreenSaver() override {
        ++screenSaverStarts;
        return true;
    }
    // Assertions made and not given back.
    std::size_t held() const { return created.size() - released.size(); }

private:
    AssertionId nextId_ = 1;
};

} // namespace platform::testing
