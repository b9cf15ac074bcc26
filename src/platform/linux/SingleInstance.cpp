#include "platform/linux/SingleInstance.h"

#include <QDBusMessage>
#include <QMetaObject>

namespace platform::linuxbackend {

namespace {
// The running instance answers before it does anything; a hung one must not hold the start.
constexpr int kReopenTimeoutMs = 3000;
} // namespace

ReopenListener::ReopenListener(std::function<void()> handler)
    : ReopenListener(QDBusConnection::sessionBus(), std::move(handler)) {}

ReopenListener::ReopenListener(QDBusConnection bus, std::function<void()> handler)
    : bus_(std::move(bus)), handler_(std::move(handler)) {
    if (bus_.isConnected())
        listening_ = bus_.registerObject(kPath, this, QDBusConnection::ExportScriptableSlots);
}

ReopenListener::~ReopenListener() {
    if (listening_)
        bus_.unregisterObject(kPath);
}

void ReopenListener::Reopen() {
    // The menu runs its own event loop: answer first, then open it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (handler_)
                handler_();
        },
        Qt::QueuedConnection);
}

void releaseSingleInstance(const std::string& busName) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.unregisterService(QString::fromStdString(busName));
}

bool askRunningInstanceToReopen(const std::string& busName) {
    return askRunningInstanceToReopen(QDBusConnection::sessionBus(), busName);
}

bool askRunningInstanceToReopen(QDBusConnection bus, const std::string& busName) {
    if (!bus.isConnected())
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromStdString(busName), ReopenListener::kPath,
                                       ReopenListener::kInterface, QStringLiteral("Reopen"));
    call.setAutoStartService(false);
    return bus.call(call, QDBus::Block, kReopenTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace platform::linuxbackend
