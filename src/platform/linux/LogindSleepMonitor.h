#pragma once

#include <QDBusConnection>
#include <QObject>

#include <functional>

namespace platform::linuxbackend {

// Listens for logind's PrepareForSleep(bool) on the system bus: true before the system sleeps,
// false once it is awake again. Delivered on the thread the monitor lives on.
class LogindSleepMonitor : public QObject {
    Q_OBJECT
public:
    LogindSleepMonitor(QDBusConnection systemBus, std::function<void(bool)> handler,
                       QObject* parent = nullptr);
    // False when there is no system bus or the subscription was refused.
    bool isListening() const { return listening_; }

private slots:
    void prepareForSleep(bool start);

private:
    std::function<void(bool)> handler_;
    bool listening_ = false;
};

} // namespace platform::linuxbackend
