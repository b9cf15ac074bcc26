#pragma once

#include <functional>
#include <string>

namespace platform {

// Notifications that reach other programs of the same user (a D-Bus session signal here).
class DistributedNotifications {
public:
    virtual ~DistributedNotifications() = default;
    virtual bool isAvailable() const = 0;
    virtual void postNotificationName(const std::string& name, const std::string& object) = 0;
};

} // namespace platform
