#include "platform/linux/BusNames.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QStringList>

#include <utility>
#include <vector>

namespace platform::linuxbackend {

namespace {
// The daemon answers at once; a hung bus must not hold the caller for long.
constexpr int kTimeoutMs = 2000;

QDBusMessage daemonCall(const char* method) {
    return QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                          "org.freedesktop.DBus", method);
}

bool preferred(const std::string& candidate, const std::string& current) {
    if (candidate.size() != current.size())
        return candidate.size() < current.size();
    return candidate < current;
}
} // namespace

bool looksLikeApplicationIdentifier(const std::string& busName) {
    if (busName.empty() || busName[0] == ':' || busName == "org.freedesktop.DBus")
        return false;
    int parts = 1;
    std::size_t partLength = 0;
    for (char c : busName) {
        if (c == '.') {
            if (partLength == 0)
                return false;
            ++parts;
            partLength = 0;
        } else {
            ++partLength;
        }
    }
    return partLength > 0 && parts >= 3;
}

std::map<pid_t, std::string> applicationNamesByProcess(const QDBusConnection& bus) {
    std::map<pid_t, std::string> names;
    if (!bus.isConnected())
        return names;
    QDBusConnection connection = bus;
    const QDBusMessage listing = connection.call(daemonCall("ListNames"), QDBus::Block, kTimeoutMs);
    if (listing.type() != QDBusMessage::ReplyMessage || listing.arguments().isEmpty())
        return names;

    std::vector<std::pair<std::string, QDBusPendingCall>> queries;
    for (const QString& name : listing.arguments().constFirst().toStringList()) {
        std::string text = name.toStdString();
        if (!looksLikeApplicationIdentifier(text))
            continue;
        QDBusMessage query = daemonCall("GetConnectionUnixProcessID");
        query << name;
        queries.emplace_back(std::move(text), connection.asyncCall(query, kTimeoutMs));
    }
    for (auto& [name, call] : queries) {
        QDBusPendingReply<uint> reply = call;
        reply.waitForFinished();
        if (!reply.isValid())
            continue; // the name was released meanwhile
        const auto pid = static_cast<pid_t>(reply.value());
        auto [slot, inserted] = names.emplace(pid, name);
        if (!inserted && preferred(name, slot->second))
            slot->second = name;
    }
    return names;
}

} // namespace platform::linuxbackend
