#include "platform/linux/SessionBus.h"

#include "platform/linux/LinuxLogging.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace platform::linuxbackend {

namespace {
// Values of the bus daemon's RequestName flags and replies.
constexpr uint kDoNotQueue = 4;
constexpr uint kPrimaryOwner = 1;
constexpr uint kAlreadyOwner = 4;
constexpr uint kExists = 3;
} // namespace

bool claimSingleInstance(const std::string& busName) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(linuxBackend, "no session bus: a second start cannot be told apart");
        return true;
    }
    QDBusMessage request = QDBusMessage::createMethodCall(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName");
    request << QString::fromStdString(busName) << kDoNotQueue;
    const QDBusMessage reply = bus.call(request, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return true; // a bus that cannot answer must not keep the program from starting
    const uint code = reply.arguments().constFirst().toUInt();
    if (code == kPrimaryOwner || code == kAlreadyOwner)
        return true;
    return code != kExists;
}

} // namespace platform::linuxbackend
