#pragma once

#include "platform/PowerAssertions.h"

#include <QDBusConnection>

#include <memory>

class QDBusServiceWatcher;

namespace platform::linuxbackend {

// The desktop's screen saver service, org.freedesktop.ScreenSaver on the session bus. An
// assertion is a SimulateUserActivity call, which restarts the desktop's idle time; starting
// the saver is SetActive(true). Available while the service has an owner on the bus.
class DBusScreenSaver : public PowerAssertions {
public:
    static constexpr const char* kService = "org.freedesktop.ScreenSaver";
    static constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
    static constexpr const char* kInterface = "org.freedesktop.ScreenSaver";

    DBusScreenSaver();
    explicit DBusScreenSaver(QDBusConnection bus);
    ~DBusScreenSaver() override;
    DBusScreenSaver(const DBusScreenSaver&) = delete;
    DBusScreenSaver& operator=(const DBusScreenSaver&) = delete;

    bool isAvailable() const override;
    std::optional<AssertionId> createAssertion(const std::string& type, int level,
                                               const std::string& name) override;
    // Nothing is held between ticks: the activity was declared and is over.
    void releaseAssertion(AssertionId) override {}
    bool startScreenSaver() override;

private:
    QDBusConnection bus_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    bool present_ = false;
    AssertionId nextId_ = 1;
};

} // namespace platform::linuxbackend
