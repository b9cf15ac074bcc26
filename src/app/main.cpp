#include "app/AppDelegate.h"
#include "platform/Platform.h"
#include "platform/PropertyListXml.h"
#include "platform/UserDefaults.h"
#include "platform/linux/DBusDistributedNotifications.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/PathGrants.h"
#include "platform/linux/PosixUserDatabase.h"
#include "platform/linux/SessionBus.h"
#include "platform/linux/SystemClock.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtModalUI.h"
#include "platform/qt/QtOverlayWindow.h"
#include "platform/qt/QtPointerMonitor.h"
#include "platform/qt/QtPropertyListXml.h"
#include "platform/qt/QtScreens.h"
#include "platform/qt/QtStatusItem.h"
#include "platform/qt/QtTimers.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11WindowServer.h"

#include <QApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

std::shared_ptr<platform::Platform> makePlatform() {
    namespace lnx = platform::linuxbackend;
    namespace qt = platform::qtbackend;
    auto p = std::make_shared<platform::Platform>();
    // This desktop's places: XDG folders and desktop entries.
    p->locations = platform::SystemLayout::freedesktopFromProcessEnvironment();
    auto users = std::make_shared<lnx::PosixUserDatabase>();
    p->userDatabase = users;
    p->defaults =
        std::make_shared<platform::UserDefaults>(platform::UserDefaults::defaultFilePath(*users));
    p->modalUI = std::make_shared<qt::QtModalUI>();
    p->statusBar = std::make_shared<qt::QtStatusBar>();
    p->application = std::make_shared<qt::QtApplication>();
    p->timers = std::make_shared<qt::QtTimers>();
    p->mainQueue = std::make_shared<qt::QtMainQueue>();
    p->clock = std::make_shared<lnx::SystemClock>();
    p->screens = std::make_shared<qt::QtScreens>();
    p->distributedNotifications = std::make_shared<lnx::DBusDistributedNotifications>();
    auto workspace = std::make_shared<lnx::LinuxWorkspace>();
    p->workspace = workspace;
    // Cleanups and the uninstaller delete only below folders the user granted.
    auto grants = std::make_shared<lnx::PathGrants>();
    grants->setEnforced(true);
    p->folderGrants = grants;
    p->mountedVolumes = std::make_shared<lnx::MountInfoVolumes>();
    p->locations.volumeRoots = lnx::userVolumeRoots();
    p->locations.consoleUserId = getuid();
    // The window list and the desktop's view of applications exist on X11 only; elsewhere the
    // slots keep their do-nothing backends (an empty window list, refused windows and monitors),
    // so the effects that need them stay off and every application counts as windowless.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto windowServer = std::make_shared<platform::x11::X11WindowServer>();
        if (windowServer->isAvailable())
            p->windowServer = windowServer;
        auto desktop = std::make_shared<platform::x11::X11Desktop>();
        if (desktop->isAvailable())
            workspace->setDesktopProvider(desktop);
    }
    auto windows = std::make_shared<qt::QtWindowFactory>();
    if (windows->isAvailable())
        p->windows = windows;
    auto pointer = std::make_shared<qt::QtPointerMonitor>();
    if (pointer->isAvailable())
        p->pointer = pointer;
    return p;
}

int signalPipe[2] = {-1, -1};
bool terminationRequested = false;

void forwardSignal(int) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(signalPipe[1], &byte, 1);
}

// A terminating signal ends the event loop instead of the process, so the overlays are taken
// down on the way out (a screen tinted through the gamma ramps gets its colours back).
void quitOnTerminatingSignals() {
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char buffer[16];
        while (read(signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        // Ends every running loop, a modal alert's as well as the main one.
        terminationRequested = true;
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
}

// The file walks hold one open folder per level of depth; give deep trees room.
void raiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    const rlim_t wanted =
        limit.rlim_max == RLIM_INFINITY ? 65536 : std::min<rlim_t>(limit.rlim_max, 65536);
    if (limit.rlim_cur < wanted) {
        limit.rlim_cur = wanted;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char** argv) {
    // The images live in a static library, whose resources are not registered on their own.
    Q_INIT_RESOURCE(resources);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tolvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tolvane"));
    QApplication::setDesktopFileName(QStringLiteral("tolvane"));
    // A tray program lives on with no window open.
    QApplication::setQuitOnLastWindowClosed(false);

    // A second start leaves the running program alone.
    if (!platform::linuxbackend::claimSingleInstance("com.drevalo.Tolvane"))
        return 0;

    quitOnTerminatingSignals();
    raiseOpenFileLimit();
    platform::plist::installXmlReader(&platform::qtbackend::decodeXmlPropertyList);
    platform::Platform::install(makePlatform());

    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    if (terminationRequested)
        return 0;
    return app.exec();
}
