// A second process for the Linux backend tests, its mode as the first argument, further
// settings in the environment:
//   own      owns the comma-separated TOLVANE_HELPER_NAMES on the session bus until killed;
//   claim    claims the single instance TOLVANE_HELPER_NAME: exit 0 when it got it, 1 when not;
//   foreign  becomes the user TOLVANE_HELPER_UID and waits to be killed;
//   home     becomes the user TOLVANE_HELPER_UID: exit 0 when no home folder is found for it.
// Exit 2 when it could not change its user, 3 when a name could not be owned.
#include "platform/linux/PosixUserDatabase.h"
#include "platform/linux/SessionBus.h"
#include "support/ParentDeath.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <cstdio>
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

// The parent kills it; the cap only guards against a parent that could not.
[[noreturn]] void waitToBeKilled() {
    std::this_thread::sleep_for(std::chrono::seconds(60));
    finish(0);
}

[[noreturn]] void ownNames() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    std::istringstream names(setting("TOLVANE_HELPER_NAMES"));
    std::string name;
    while (std::getline(names, name, ','))
        if (!name.empty() && !bus.registerService(QString::fromStdString(name)))
            finish(3);
    waitToBeKilled();
}

void becomeHelperUser() {
    if (setuid(static_cast<uid_t>(std::stoul(setting("TOLVANE_HELPER_UID")))) != 0)
        finish(2);
}

} // namespace

int main(int argc, char** argv) {
    testing_support::endWithParent();
    QCoreApplication application(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "own")
        ownNames();
    if (mode == "claim")
        finish(platform::linuxbackend::claimSingleInstance(setting("TOLVANE_HELPER_NAME")) ? 0 : 1);
    if (mode == "foreign") {
        becomeHelperUser();
        waitToBeKilled();
    }
    if (mode == "home") {
        becomeHelperUser();
        finish(platform::linuxbackend::PosixUserDatabase().homeDirectoryOfCurrentUser() ? 1 : 0);
    }
    std::fprintf(stderr, "unknown mode \"%s\"\n", mode.c_str());
    return 64;
}
