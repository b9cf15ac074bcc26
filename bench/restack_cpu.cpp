// CPU use of the program over a minute (TOLVANE_CPU_SECONDS to change) with focus mode and the
// pointer ring on, on the real backends, beside five ordinary windows; first with the pointer
// still, then while it moves. Runs inside scripts/x11-session.sh; prints per-cent of one core.

#include "app/AppDelegate.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/SystemClock.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtModalUI.h"
#include "platform/qt/QtOverlayWindow.h"
#include "platform/qt/QtPointerMonitor.h"
#include "platform/qt/QtScreens.h"
#include "platform/qt/QtStatusItem.h"
#include "platform/qt/QtTimers.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11WindowServer.h"
#include "platform/x11/XcbConnection.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

void runFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        std::fputs("bench_restack_cpu: no X server (run inside scripts/x11-session.sh)\n", stderr);
        return 0;
    }
    const char* secondsText = std::getenv("TOLVANE_CPU_SECONDS");
    const int seconds = secondsText ? std::max(1, std::atoi(secondsText)) : 60;
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QTemporaryDir dir;

    namespace qt = platform::qtbackend;
    auto p = std::make_shared<platform::Platform>();
    p->defaults = std::make_shared<platform::UserDefaults>(
        dir.filePath("com.drevalo.Tolvane.plist").toStdString());
    p->modalUI = std::make_shared<qt::QtModalUI>();
    p->statusBar = std::make_shared<qt::QtStatusBar>();
    p->application = std::make_shared<qt::QtApplication>();
    p->timers = std::make_shared<qt::QtTimers>();
    p->mainQueue = std::make_shared<qt::QtMainQueue>();
    p->clock = std::make_shared<platform::linuxbackend::SystemClock>();
    p->screens = std::make_shared<qt::QtScreens>();
    auto workspace = std::make_shared<platform::linuxbackend::LinuxWorkspace>();
    workspace->setDesktopProvider(std::make_shared<platform::x11::X11Desktop>());
    p->workspace = workspace;
    p->windowServer = std::make_shared<platform::x11::X11WindowServer>();
    p->windows = std::make_shared<qt::QtWindowFactory>();
    p->pointer = std::make_shared<qt::QtPointerMonitor>();
    platform::Platform::install(p);

    // Five ordinary windows of this process.
    auto x = platform::x11::XcbConnection::open();
    for (int i = 0; i < 5; ++i) {
        xcb_window_t w = xcb_generate_id(x->get());
        const uint32_t values[] = {x->screen()->white_pixel};
        xcb_create_window(x->get(), XCB_COPY_FROM_PARENT, w, x->root(), 50 + 60 * i, 50 + 40 * i,
                          500, 400, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL, values);
        xcb_map_window(x->get(), w);
    }
    xcb_flush(x->get());

    {
        AppDelegate delegate;
        platform::MenuItem focus("Enable", "focusModeEnabled:");
        delegate.focusModeEnabled(focus);
        platform::MenuItem ring("Enable", "highlightMouseClicksEnabled:");
        delegate.highlightMouseClicksEnabled(ring);
        runFor(1000);

        double start = cpuSeconds();
        runFor(seconds * 1000);
        const double still = (cpuSeconds() - start) / seconds * 100;

        // The pointer moving all the time: a step every 20 ms.
        QProcess mover;
        mover.start("sh", {"-c", "while :; do xdotool mousemove_relative -- 3 2; sleep 0.02; "
                                 "xdotool mousemove_relative -- -3 -2; sleep 0.02; done"});
        start = cpuSeconds();
        runFor(seconds * 1000);
        const double moving = (cpuSeconds() - start) / seconds * 100;
        mover.kill();
        mover.waitForFinished();

        std::printf("focus mode + ring, %d s each: pointer still %.1f%% of a core, pointer "
                    "moving %.1f%%\n",
                    seconds, still, moving);
    }
    return 0;
}
