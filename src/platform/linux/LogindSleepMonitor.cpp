#include "platform/linux/LogindSleepMonitor.h"

namespace platform::linuxbackend {

LogindSleepMonitor::LogindSleepMonitor(QDBusConnection systemBus, std::function<void(bool)> handler,
                                       QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
    if (!systemBus.isConnected())
        return;
    listening_ = systemBus.connect("org.freedesktop.login1", "/org/freedesktop/login1",
                                   "org.freedesktop.login1.Manager", "PrepareForSleep", this,
                                   SLOT(prepareForSleep(bool)));
}

void LogindSleepMonitor::prepareForSleep(bool start) {
    if (handler_)
        handler_(start);
}

} // namespace platform::linuxbackend
