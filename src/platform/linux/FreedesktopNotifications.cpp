#include "platform/linux/FreedesktopNotifications.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QStringList>
#include <QVariantMap>

namespace platform::linuxbackend {

FreedesktopNotifications::FreedesktopNotifications()
    : FreedesktopNotifications(QDBusConnection::sessionBus()) {}

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, std::string applicationName)
    : bus_(std::move(bus)), applicationName_(std::move(applicationName)) {
    if (!bus_.isConnected())
        return;
    bus_.connect(kService, kPath, kInterface, "ActionInvoked", this,
                 SLOT(actionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kInterface, "NotificationClosed", this,
                 SLOT(notificationClosed(uint, uint)));
}

FreedesktopNotifications::~FreedesktopNotifications() {
    if (!bus_.isConnected())
        return;
    bus_.disconnect(kService, kPath, kInterface, "ActionInvoked", this,
                    SLOT(actionInvoked(uint, QString)));
    bus_.disconnect(kService, kPath, kInterface, "NotificationClosed", this,
                    SLOT(notificationClosed(uint, uint)));
}

bool FreedesktopNotifications::isAvailable() const {
    if (!bus_.isConnected() || !bus_.interface())
        return false;
    if (bus_.interface()->isServiceRegistered(kService).value())
        return true;
    const QDBusReply<QStringList> activatable = bus_.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kService);
}

void FreedesktopNotifications::deliver(const UserNotification& notification,
                                       std::function<void(const std::string&)> onAction) {
    if (!isAvailable())
        return;
    QStringList actions;
    for (const auto& [identifier, label] : notification.actions)
        actions << QString::fromStdString(identifier) << QString::fromStdString(label);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    call << QString::fromStdString(applicationName_) << uint(0) << QString("tolvane")
         << QString::fromStdString(notification.title) << QString::fromStdString(notification.body)
         << actions << QVariantMap() << int(-1);
    // Asynchronous: a slow server never holds up the menu.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, onAction = std::move(onAction)](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<uint> reply = *finished;
                finished->deleteLater();
                if (!reply.isError() && onAction)
                    waiting_[reply.value()] = onAction;
            });
}

void FreedesktopNotifications::actionInvoked(uint id, const QString& action) {
    auto it = waiting_.find(id);
    if (it == waiting_.end())
        return;
    auto handler = std::move(it->second);
    waiting_.erase(it);
    handler(action.toStdString());
}

void FreedesktopNotifications::notificationClosed(uint id, uint) {
    waiting_.erase(id);
}

} // namespace platform::linuxbackend
