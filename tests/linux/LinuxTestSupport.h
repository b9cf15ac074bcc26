#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace linux_tests {

// A dbus-daemon of this test program's own, shared by every test in it and ended at exit.
// Starting it points DBUS_SESSION_BUS_ADDRESS at it, so it must happen before the first use of
// the session bus. A helper child uses its parent's bus.
class PrivateBus {
public:
    static const std::string& address();
};

// A child process, killed and reaped when this goes away; it also dies with the test.
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& extraEnvironment = {});
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Waits for the child to end: its exit status, or -1 when it did not end in time.
    int waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    pid_t pid_ = -1;
};

// The Linux helper program (tests/helpers/LinuxHelper.cpp, where its modes are).
std::string helperProgram();

// The helper program (or a copy of it) in one of its modes, further settings in the extra
// environment.
ChildProcess startHelper(const std::string& mode, std::map<std::string, std::string> environment,
                         const std::string& program);
inline ChildProcess startHelper(const std::string& mode,
                                std::map<std::string, std::string> environment = {}) {
    return startHelper(mode, std::move(environment), helperProgram());
}

// Polls with the event loop running until the condition holds or the deadline passes.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

// The target of /proc/<pid>/exe.
std::string executableOf(pid_t pid);
bool busNameHasOwner(const std::string& name);

// The XML form of an Info.plist holding the given string keys.
std::string infoPlist(const std::map<std::string, std::string>& keys);

// Records the distributed notifications and URL openings it is connected to.
class SignalRecorder : public QObject {
    Q_OBJECT
public:
    std::vector<std::pair<std::string, std::string>> notifications;
    std::vector<std::string> openedUrls;

public slots:
    void notification(const QString& name, const QString& object);
    void openUrl(const QUrl& url);
};

// Plays the desktop's file manager on a bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    std::vector<QStringList> shownItems;

    // Takes the file manager's name on the private bus through a connection of its own,
    // "filemanager" (the test disconnects it at the end); false when the bus refused.
    bool publish();
    // Gives the name up again.
    void withdraw();

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId);
};

} // namespace linux_tests
