#include "LinuxTestSupport.h"

#include "support/ParentDeath.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace linux_tests {

namespace {

// Everything a child needs is built before fork: after it only async-signal-safe calls.
struct ExecImage {
    std::vector<std::string> strings;
    std::vector<char*> argv;
    std::vector<char*> envp;
};

ExecImage execImage(const std::string& program, const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& extra) {
    ExecImage image;
    image.strings.push_back(program);
    for (const auto& argument : arguments)
        image.strings.push_back(argument);
    const std::size_t argc = image.strings.size();
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (!extra.count(key))
            image.strings.push_back(entry);
    }
    for (const auto& [key, value] : extra)
        image.strings.push_back(key + "=" + value);
    for (std::size_t i = 0; i < image.strings.size(); ++i)
        (i < argc ? image.argv : image.envp).push_back(image.strings[i].data());
    image.argv.push_back(nullptr);
    image.envp.push_back(nullptr);
    return image;
}

pid_t forkExec(const ExecImage& image, int stdoutFd) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    testing_support::endWithParent(parent);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(stdoutFd >= 0 ? stdoutFd : null, 1);
    execve(image.argv[0], image.argv.data(), image.envp.data());
    _exit(127);
}

class Daemon {
public:
    Daemon() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        const ExecImage image =
            execImage("/usr/bin/dbus-daemon", {"--session", "--nofork", "--print-address=1"}, {});
        pid_ = forkExec(image, fds[1]);
        close(fds[1]);
        std::string line;
        pollfd waiting{fds[0], POLLIN, 0};
        char c;
        while (line.find('\n') == std::string::npos && poll(&waiting, 1, 5000) > 0 &&
               read(fds[0], &c, 1) == 1)
            line += c;
        close(fds[0]);
        if (line.empty() || line.back() != '\n')
            throw std::runtime_error("dbus-daemon printed no address");
        line.pop_back();
        address_ = line;
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    ~Daemon() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

} // namespace

const std::string& PrivateBus::address() {
    static Daemon daemon;
    return daemon.address();
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& extraEnvironment) {
    const ExecImage image = execImage(program, arguments, extraEnvironment);
    pid_ = forkExec(image, -1);
}

ChildProcess::~ChildProcess() {
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

int ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() > deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

std::string helperProgram() {
    return TOLVANE_LINUX_HELPER_PROGRAM;
}

ChildProcess startHelper(const std::string& mode, std::map<std::string, std::string> environment,
                         const std::string& program) {
    environment["QT_QPA_PLATFORM"] = "offscreen";
    return ChildProcess(program, {mode}, environment);
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string executableOf(pid_t pid) {
    char target[4096];
    const ssize_t n =
        readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

bool busNameHasOwner(const std::string& name) {
    auto* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(QString::fromStdString(name)).value();
}

std::string infoPlist(const std::map<std::string, std::string>& keys) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : keys)
        xml += "  <key>" + key + "</key>\n  <string>" + value + "</string>\n";
    return xml + "</dict>\n</plist>\n";
}

void SignalRecorder::notification(const QString& name, const QString& object) {
    notifications.emplace_back(name.toStdString(), object.toStdString());
}

void SignalRecorder::openUrl(const QUrl& url) {
    openedUrls.push_back(url.toString().toStdString());
}

bool FakeFileManager::publish() {
    QDBusConnection bus = QDBusConnection::connectToBus(
        QString::fromStdString(PrivateBus::address()), QStringLiteral("filemanager"));
    return bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), this,
                              QDBusConnection::ExportAllSlots) &&
           bus.registerService(QStringLiteral("org.freedesktop.FileManager1"));
}

void FakeFileManager::withdraw() {
    QDBusConnection(QStringLiteral("filemanager"))
        .unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
}

void FakeFileManager::ShowItems(const QStringList& uris, const QString&) {
    shownItems.push_back(uris);
}

} // namespace linux_tests
