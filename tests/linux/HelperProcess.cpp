// The helper side of the tests that need a second process: the test program re-runs itself with
// TOLVANE_LINUX_HELPER set and only this test enabled.
#include "platform/linux/PosixUserDatabase.h"
#include "platform/linux/SessionBus.h"

#include <QDBusConnection>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::string setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

[[noreturn]] void finish(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

// Owns the comma-separated TOLVANE_HELPER_NAMES on the session bus until it is killed.
[[noreturn]] void ownNames() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    std::istringstream names(setting("TOLVANE_HELPER_NAMES"));
    std::string name;
    while (std::getline(names, name, ','))
        if (!name.empty() && !bus.registerService(QString::fromStdString(name)))
            finish(3);
    // The parent kills it; the cap only guards against a parent that could not.
    std::this_thread::sleep_for(std::chrono::seconds(60));
    finish(0);
}

} // namespace

TEST(LinuxHelper, DISABLED_Run) {
    const std::string mode = setting("TOLVANE_LINUX_HELPER");
    if (mode == "own")
        ownNames();
    if (mode == "claim")
        finish(platform::linuxbackend::claimSingleInstance(setting("TOLVANE_HELPER_NAME")) ? 0 : 1);
    if (mode == "foreign") {
        // A process of another user, for as long as the parent needs it.
        if (setuid(static_cast<uid_t>(std::stoul(setting("TOLVANE_HELPER_UID")))) != 0)
            finish(2);
        std::this_thread::sleep_for(std::chrono::seconds(60));
        finish(0);
    }
    if (mode == "home") {
        if (setuid(static_cast<uid_t>(std::stoul(setting("TOLVANE_HELPER_UID")))) != 0)
            finish(2);
        finish(platform::linuxbackend::PosixUserDatabase().homeDirectoryOfCurrentUser() ? 1 : 0);
    }
    GTEST_SKIP() << "run only as a helper process";
}
