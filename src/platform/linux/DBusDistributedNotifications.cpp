#include "platform/linux/DBusDistributedNotifications.h"

#include <QDBusMessage>

namespace platform::linuxbackend {

DBusDistributedNotifications::DBusDistributedNotifications()
    : DBusDistributedNotifications(QDBusConnection::sessionBus()) {}

DBusDistributedNotifications::DBusDistributedNotifications(QDBusConnection bus)
    : bus_(std::move(bus)) {}

bool DBusDistributedNotifications::isAvailable() const {
    return bus_.isConnected();
}

void DBusDistributedNotifications::postNotificationName(const std::string& name,
                                                        const std::string& object) {
    if (!bus_.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, kMember);
    signal << QString::fromStdString(name) << QString::fromStdString(object);
    bus_.send(signal);
}

} // namespace platform::linuxbackend
