#include "app/AppDelegate.h"
#include "app/ViewWindows.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "platform/linux/DBusDistributedNotifications.h"
#include "platform/linux/DBusScreenSaver.h"
#include "platform/linux/FreedesktopNotifications.h"
#include "platform/linux/FreedesktopTrash.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/PathGrants.h"
#include "platform/linux/PosixUserDatabase.h"
#include "platform/linux/SessionBus.h"
#include "platform/linux/SingleInstance.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/XdgAutostartLoginItems.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtModalUI.h"
#include "platform/qt/QtOverlayWindow.h"
#include "platform/qt/QtPasteboard.h"
#include "platform/qt/QtPointerMonitor.h"
#include "platform/qt/QtScreens.h"
#include "platform/qt/QtStatusItem.h"
#include "platform/qt/QtTimers.h"
#include "platform/wayland/SwayWindowServer.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandIdleInhibit.h"
#include "platform/wayland/WaylandLimits.h"
#include "platform/wayland/WaylandPasteboard.h"
#include "platform/wayland/WaylandToplevels.h"
#include "platform/wayland/WaylandWindows.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11ScreenSaver.h"
#include "platform/x11/X11WindowServer.h"
#include "settings/PreferenceKeys.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr double preferencesQuietSeconds = 5.0;
// The clipboard history changes with every copy: while copies go on it is written four times a
// minute, and a crash loses at most the copies of the last quarter of a minute.
constexpr double historyGatherSeconds = 15.0;

// A Wayland session, told by the session itself. XWayland's DISPLAY does not make it an X11 one:
// an X11 client there sees only the other X11 clients, and its overlays are ordinary windows.
bool isWaylandSession() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return (display && *display) || (type && std::string_view(type) == "wayland");
}

// The overlays, the pointer and the clipboard on a Wayland session go through the program's own
// connection to the compositor; what it does not offer keeps its do-nothing backend, and the
// limits tell each tool so.
void installWaylandBackends(platform::Platform& p,
                            platform::linuxbackend::LinuxWorkspace& workspace) {
    namespace wl = platform::wayland;
    auto connection = std::make_shared<wl::WaylandConnection>();
    // sway's (or i3's) IPC tells where the windows are and what the desktop shows.
    auto windowServer = std::make_shared<wl::SwayWindowServer>();
    const bool windowList = windowServer->isAvailable() && windowServer->servesDisplay(*connection);
    if (windowList)
        p.windowServer = windowServer;
    p.windows =
        std::make_shared<wl::WaylandWindowFactory>(connection, windowList ? windowServer : nullptr);
    auto pasteboard = std::make_shared<wl::WaylandPasteboard>(connection);
    if (pasteboard->isAvailable())
        p.pasteboard = pasteboard;
    auto toplevels = std::make_shared<wl::WaylandToplevels>(connection);
    if (toplevels->isAvailable())
        workspace.setDesktopProvider(toplevels);
    // The compositor's idle timer is a clock of its own beside the desktop's service.
    auto awake = std::make_shared<wl::WaylandIdleInhibit>(connection);
    if (awake->isAvailable())
        p.powerAssertions = std::make_shared<platform::PowerAssertionChain>(
            std::vector<std::shared_ptr<platform::PowerAssertions>>{
                std::make_shared<platform::linuxbackend::DBusScreenSaver>(), awake});
    auto limits = std::make_shared<wl::WaylandLimits>(
        connection, [pasteboard] { return pasteboard->isAvailable(); });
    limits->setWindowListReady(
        [windowServer, windowList] { return windowList && windowServer->isAvailable(); });
    windowServer->onLost = [weak = std::weak_ptr<wl::WaylandLimits>(limits)] {
        if (auto alive = weak.lock())
            alive->windowListLost();
    };
    p.limits = limits;
}

std::shared_ptr<platform::Platform> makePlatform(bool wayland) {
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
    auto application = std::make_shared<qt::QtApplication>();
    application->beforeRelaunch = [defaults = p->defaults] {
        // The new process reads the preferences file as it starts.
        defaults->synchronize();
        lnx::releaseSingleInstance("com.drevalo.Tolvane");
    };
    p->application = application;
    p->timers = std::make_shared<qt::QtTimers>();
    p->mainQueue = std::make_shared<qt::QtMainQueue>();
    // A burst of changes (a copy a second with the clipboard history on) costs one write of the
    // preferences file every few seconds; a lone change is written on the next turn.
    p->defaults->writeLazily(p->mainQueue, preferencesQuietSeconds);
    p->defaults->gatherLonger({keys::ClipboardContent}, historyGatherSeconds);
    p->clock = std::make_shared<lnx::SystemClock>();
    p->screens = std::make_shared<qt::QtScreens>();
    p->distributedNotifications = std::make_shared<lnx::DBusDistributedNotifications>();
    auto workspace = std::make_shared<lnx::LinuxWorkspace>();
    p->workspace = workspace;
    // At login the desktop runs the launcher installed beside the program.
    // The folder's name is taken as its bytes: Qt's own path of it is text, and would name
    // another folder when the name is not UTF-8.
    std::string launcher = lnx::XdgAutostartLoginItems::programBesideThisOne("tolvane-launcher");
    if (launcher.empty())
        launcher = (QCoreApplication::applicationDirPath() + QStringLiteral("/tolvane-launcher"))
                       .toStdString();
    p->loginItems = std::make_shared<lnx::XdgAutostartLoginItems>(
        lnx::XdgAutostartLoginItems::defaultAutostartFolder(*users), launcher);
    p->userNotifications = std::make_shared<lnx::FreedesktopNotifications>();
    // Cleanups and the uninstaller delete only below folders the user granted.
    auto grants = std::make_shared<lnx::PathGrants>();
    grants->setEnforced(true);
    p->folderGrants = grants;
    p->mountedVolumes = std::make_shared<lnx::MountInfoVolumes>();
    p->trash = std::make_shared<lnx::FreedesktopTrash>();
    p->locations.volumeRoots = lnx::userVolumeRoots();
    p->locations.consoleUserId = getuid();
    // The window list and the desktop's view of applications exist on X11 only; elsewhere the
    // slots keep their do-nothing backends (an empty window list, refused windows and monitors),
    // so the effects that need them stay off and every application counts as windowless.
    const bool x11 = !wayland && QGuiApplication::platformName() == QLatin1String("xcb");
    if (x11) {
        auto windowServer = std::make_shared<platform::x11::X11WindowServer>();
        if (windowServer->isAvailable())
            p->windowServer = windowServer;
        auto desktop = std::make_shared<platform::x11::X11Desktop>();
        if (desktop->isAvailable())
            workspace->setDesktopProvider(desktop);
    }
    // The desktop's idle time and the X server's are separate clocks: keep both from running out.
    std::vector<std::shared_ptr<platform::PowerAssertions>> power{
        std::make_shared<lnx::DBusScreenSaver>()};
    if (x11)
        power.push_back(std::make_shared<platform::x11::X11ScreenSaver>());
    p->powerAssertions = std::make_shared<platform::PowerAssertionChain>(std::move(power));
    if (wayland) {
        installWaylandBackends(*p, *workspace);
        return p;
    }
    auto windows = std::make_shared<qt::QtWindowFactory>();
    if (windows->isAvailable())
        p->windows = windows;
    auto pointer = std::make_shared<qt::QtPointerMonitor>();
    if (pointer->isAvailable())
        p->pointer = pointer;
    p->pasteboard = std::make_shared<qt::QtPasteboard>();
    return p;
}

// Which slots kept their do-nothing backend on this desktop: quiet unless asked for with
// QT_LOGGING_RULES="tolvane.startup=true".
Q_LOGGING_CATEGORY(startup, "tolvane.startup", QtWarningMsg)

void logDoNothingSlots(const platform::Platform& p) {
    std::string names;
    for (const auto& name : p.doNothingSlots())
        names += (names.empty() ? "" : ", ") + name;
    qCInfo(startup, "platform %s; do-nothing backends: %s",
           qPrintable(QGuiApplication::platformName()), names.empty() ? "none" : names.c_str());
}

QtMessageHandler previousMessageHandler = nullptr;

// Qt's wayland platform ends the process at once when its compositor goes away: it says "The
// Wayland connection broke. Did the Wayland compositor die?" (from its event thread, and from
// the main thread as it meets the broken connection there too), then exits with status 1, with
// no way back to the event loop. What the preferences store still holds back (a burst of changes
// is written a few seconds late) reaches the file first, written on the main thread: at once when
// the main thread says it, else asked of it while the other thread waits a moment (never long:
// the main thread may be waiting for Qt in turn).
void keepPreferencesWhenQtsDisplayBreaks(QtMsgType type, const QMessageLogContext& context,
                                         const QString& text) {
    auto* application = QCoreApplication::instance();
    if (application && text.startsWith(QLatin1String("The Wayland connection"))) {
        if (QThread::currentThread() == application->thread()) {
            platform::Platform::current().defaults->synchronize();
        } else {
            static std::atomic<bool> asked{false};
            if (!asked.exchange(true)) {
                auto written = std::make_shared<std::promise<void>>();
                auto done = written->get_future();
                QMetaObject::invokeMethod(
                    application,
                    [written] {
                        platform::Platform::current().defaults->synchronize();
                        written->set_value();
                    },
                    Qt::QueuedConnection);
                done.wait_for(std::chrono::seconds(2));
            }
        }
    }
    if (previousMessageHandler)
        previousMessageHandler(type, context, text);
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

// Answers --help, --version and mistakes before anything reaches the display, the tray, the
// single-instance name or the preferences. Returns the exit code when the program should end now.
std::optional<int> handleCommandLine(int argc, char** argv) {
    if (argc <= 1)
        return std::nullopt;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    // Qt's own options are single-dash words (-platform xcb, -style Fusion).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Tolvane keeps small everyday tools in one tray menu: free disk space, privacy cleanup,\n"
        "an application uninstaller, focus dimming, screen tint, hide desktop icons, a ring\n"
        "around the mouse cursor, prevent sleep, clipboard history and a formatting cleaner."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    // Accepted and left for QApplication to read.
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "display",
                             "style", "stylesheet", "qwindowgeometry", "qwindowicon",
                             "qwindowtitle", "session", "name", "title"}) {
        QCommandLineOption qtOption(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        qtOption.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qtOption);
    }
    QCommandLineOption reverse(QStringLiteral("reverse"));
    reverse.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(reverse);

    QString error;
    if (!parser.parse(arguments))
        error = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments()[0]);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "tolvane: %s\nTry 'tolvane --help' for more information.\n",
                     qPrintable(error));
        return 2;
    }
    if (parser.isSet(help)) {
        // The usage line names the program as it was started.
        QCoreApplication core(argc, argv);
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("tolvane %s\n", TOLVANE_VERSION);
        return 0;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    if (auto exitCode = handleCommandLine(argc, argv))
        return *exitCode;
    // The images live in a static library, whose resources are not registered on their own.
    Q_INIT_RESOURCE(resources);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tolvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tolvane"));
    QApplication::setApplicationVersion(QStringLiteral(TOLVANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("com.drevalo.Tolvane"));
    // A tray program lives on with no window open.
    QApplication::setQuitOnLastWindowClosed(false);

    // A second start opens the running program's menu at the pointer, and ends.
    if (!platform::linuxbackend::claimSingleInstance("com.drevalo.Tolvane")) {
        if (!platform::linuxbackend::askRunningInstanceToReopen("com.drevalo.Tolvane"))
            std::fputs("tolvane: already running, and busy: try again in a moment\n", stderr);
        return 0;
    }

    quitOnTerminatingSignals();
    raiseOpenFileLimit();
    previousMessageHandler = qInstallMessageHandler(keepPreferencesWhenQtsDisplayBreaks);
    // The kind of session is settled once, here.
    platform::Platform::install(makePlatform(isWaylandSession()));
    logDoNothingSlots(platform::Platform::current());
    Windows::install(std::make_shared<ViewWindows>());

    AppDelegate delegate;
    // A second start during the launch (the welcome alert is up) opens the menu once launched.
    bool launched = false;
    bool reopenWhenLaunched = false;
    platform::linuxbackend::ReopenListener reopen([&] {
        if (launched)
            delegate.applicationShouldHandleReopen();
        else
            reopenWhenLaunched = true;
    });
    delegate.applicationDidFinishLaunching();
    if (terminationRequested)
        return 0;
    launched = true;
    if (reopenWhenLaunched)
        delegate.applicationShouldHandleReopen();
    const int status = app.exec();
    // What is still pending reaches the file now; a failure here has nobody left to tell.
    auto& defaults = *platform::Platform::current().defaults;
    defaults.setSaveFailureObserver(nullptr);
    defaults.synchronize();
    return status;
}
