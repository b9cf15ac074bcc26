#pragma once

#include "platform/DistributedNotifications.h"

#include <QDBusConnection>

namespace platform::linuxbackend {

// Posts a notification as a signal on the session bus, which every program of the user may
// listen for: path "/com/drevalo/DistributedNotifications", interface
// "com.drevalo.DistributedNotifications", member "Notification", arguments (name, object).
class DBusDistributedNotifications : public platform::DistributedNotifications {
public:
    static constexpr const char* kPath = "/com/drevalo/DistributedNotifications";
    static constexpr const char* kInterface = "com.drevalo.DistributedNotifications";
    static constexpr const char* kMember = "Notification";

    DBusDistributedNotifications();
    explicit DBusDistributedNotifications(QDBusConnection bus);

    bool isAvailable() const override;
    void postNotificationName(const std::string& name, const std::string& object) override;

private:
    QDBusConnection bus_;
};

} // namespace platform::linuxbackend
