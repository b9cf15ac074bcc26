#include "platform/linux/DBusScreenSaver.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>

namespace platform::linuxbackend {

namespace {
// Starting the saver is a user's request: answer within moments or fall back.
constexpr int kSetActiveTimeoutMs = 2000;
} // namespace

DBusScreenSaver::DBusScreenSaver() : DBusScreenSaver(QDBusConnection::sessionBus()) {}

DBusScreenSaver::DBusScreenSaver(QDBusConnection bus) : bus_(std::move(bus)) {
    if (!bus_.isConnected())
        return;
    // Followed from here on, so a tick never waits on the bus to learn whether to call.
    watcher_ = std::make_unique<QDBusServiceWatcher>(QString::fromLatin1(kService), bus_,
                                                     QDBusServiceWatcher::WatchForOwnerChange);
    QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged, watcher_.get(),
                     [this](const QString&, const QString&, const QString& newOwner) {
                         present_ = !newOwner.isEmpty();
                     });
    if (auto* daemon = bus_.interface())
        present_ = daemon->isServiceRegistered(QString::fromLatin1(kService)).value();
}

DBusScreenSaver::~DBusScreenSaver() = default;

bool DBusScreenSaver::isAvailable() const {
    return present_ && bus_.isConnected();
}

std::optional<AssertionId> DBusScreenSaver::createAssertion(const std::string&, int,
                                                            const std::string&) {
    if (!isAvailable())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
        QStringLiteral("SimulateUserActivity"));
    // Sent once a second: never wait for the answer, and never start a service that is gone.
    call.setAutoStartService(false);
    if (!bus_.send(call))
        return std::nullopt;
    const AssertionId id = nextId_++;
    if (nextId_ == 0)
        nextId_ = 1;
    return id;
}

bool DBusScreenSaver::startScreenSaver() {
    if (!isAvailable())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
        QStringLiteral("SetActive"));
    call << true;
    call.setAutoStartService(false);
    const QDBusMessage reply = bus_.call(call, QDBus::Block, kSetActiveTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return false;
    // The service says whether it did it; an answer without a value is taken as yes.
    return reply.arguments().isEmpty() || reply.arguments().constFirst().toBool();
}

} // namespace platform::linuxbackend
