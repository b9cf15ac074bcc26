#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// A passing message on the desktop, with buttons the user may press.
struct UserNotification {
    std::string title;
    std::string body;
    // (identifier, label) of each button, in order.
    std::vector<std::pair<std::string, std::string>> actions;
};

// The desktop's notification service.
class UserNotifications {
public:
    virtual ~UserNotifications() = default;
    // True when a notification server is there to show anything.
    virtual bool isAvailable() const = 0;
    // Shows the notification; onAction receives the identifier of a pressed button, on the
    // main thread, at most once. Nothing happens where no server is there.
    virtual void deliver(const UserNotification& notification,
                         std::function<void(const std::string& action)> onAction) = 0;
};

} // namespace platform
