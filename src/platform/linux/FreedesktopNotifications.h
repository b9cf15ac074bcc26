#pragma once

#include "platform/UserNotifications.h"

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <map>
#include <string>

namespace platform::linuxbackend {

// Notifications through the desktop's org.freedesktop.Notifications server on the session bus.
// A button press comes back as the server's ActionInvoked signal.
class FreedesktopNotifications : public QObject, public platform::UserNotifications {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";

    FreedesktopNotifications();
    explicit FreedesktopNotifications(QDBusConnection bus, std::string applicationName = "Tolvane");
    ~FreedesktopNotifications() override;

    // A server owns the name, or the bus can start one.
    bool isAvailable() const override;
    void deliver(const UserNotification& notification,
                 std::function<void(const std::string& action)> onAction) override;

private slots:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    QDBusConnection bus_;
    std::string applicationName_;
    // Shown notifications whose buttons are still waiting, by the server's id.
    std::map<uint, std::function<void(const std::string&)>> waiting_;
};

} // namespace platform::linuxbackend
