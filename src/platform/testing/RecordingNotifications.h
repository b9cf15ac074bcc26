#pragma once

#include "platform/DistributedNotifications.h"

#include <string>
#include <utility>
#include <vector>

namespace platform::testing {

// Every distributed notification posted, in order.
class RecordingNotifications : public DistributedNotifications {
public:
    bool available = true;
    std::vector<std::pair<std::string, std::string>> posted; // (name, object)

    bool isAvailable() const override { return available; }
    void postNotificationName(const std::string& name, const std::string& object) override {
        posted.emplace_back(name, object);
    }
};

} // namespace platform::testing
