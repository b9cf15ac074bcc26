#pragma once

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <string>

namespace platform::linuxbackend {

// What a later start of the program says to the one already running, over the session bus:
// "Reopen" at kPath on the running instance's bus name.
class ReopenListener : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.drevalo.Tolvane")

public:
    static constexpr const char* kPath = "/com/drevalo/Tolvane";
    static constexpr const char* kInterface = "com.drevalo.Tolvane";

    // Answers on the session bus (or the given one) from now on; the handler runs on this
    // thread after the caller has had its answer.
    explicit ReopenListener(std::function<void()> handler);
    ReopenListener(QDBusConnection bus, std::function<void()> handler);
    ~ReopenListener() override;
    bool isListening() const { return listening_; }

public slots:
    Q_SCRIPTABLE void Reopen();

private:
    QDBusConnection bus_;
    std::function<void()> handler_;
    bool listening_ = false;
};

// Gives up busName, so that a new start of the program can take it.
void releaseSingleInstance(const std::string& busName);

// Asks the process owning busName to reopen; true when it answered.
bool askRunningInstanceToReopen(const std::string& busName);
bool askRunningInstanceToReopen(QDBusConnection bus, const std::string& busName);

} // namespace platform::linuxbackend
