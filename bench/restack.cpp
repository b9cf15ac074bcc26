// One focus-mode re-stacking step against a real X server holding 50 ordinary windows: the
// window list, the owner's activation policy, the four corner queries of the full-screen test
// and the restacking of the dim window below the front window, all from one snapshot, after
// another window was activated and with nothing changed. Reports X round trips and replies per
// step.
// Runs inside scripts/x11-session.sh (a window manager must manage the windows).

#include "platform/linux/LinuxWorkspace.h"
#include "platform/qt/QtOverlayWindow.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11WindowServer.h"
#include "platform/x11/XcbConnection.h"

#include <QApplication>
#include <QThread>
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using platform::x11::XcbConnection;

constexpr int WindowCount = 50;
constexpr unsigned FocusOptions =
    platform::WindowListOptionOnScreenOnly | platform::WindowListExcludeDesktopElements;

struct Fixture {
    std::unique_ptr<XcbConnection> x = XcbConnection::open();
    platform::x11::X11WindowServer server;
    std::shared_ptr<platform::x11::X11Desktop> desktop =
        std::make_shared<platform::x11::X11Desktop>();
    platform::linuxbackend::LinuxWorkspace workspace;
    platform::qtbackend::QtWindowFactory factory;
    std::unique_ptr<platform::Window> dim;
    std::vector<xcb_window_t> windows;

    Fixture() {
        workspace.setDesktopProvider(desktop);
        for (int i = 0; i < WindowCount; ++i) {
            xcb_window_t w = xcb_generate_id(x->get());
            const uint32_t values[] = {x->screen()->white_pixel};
            xcb_create_window(x->get(), XCB_COPY_FROM_PARENT, w, x->root(), 20 + 15 * i,
                              40 + 10 * i, 400, 300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
            const std::string name = "bench window " + std::to_string(i);
            xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME,
                                XCB_ATOM_STRING, 8, name.size(), name.data());
            xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, w, x->atom("_NET_WM_NAME"),
                                x->atom("UTF8_STRING"), 8, name.size(), name.data());
            xcb_map_window(x->get(), w);
            windows.push_back(w);
        }
        xcb_flush(x->get());
        // Wait until the window manager has framed them all.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            auto list = server.windowList(FocusOptions);
            int ours = 0;
            for (const auto& e : list.value_or(std::vector<platform::WindowInfo>{}))
                if (e.name && e.name->rfind("bench window", 0) == 0 && e.layer == 0)
                    ++ours;
            if (ours == WindowCount)
                break;
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        dim = factory.createWindow({{0, 0}, {1280, 800}}, 0, 2, true);
        dim->setBackgroundColor({0, 0, 0, 0.8});
        dim->setIgnoresMouseEvents(true);
    }

    std::uint64_t roundTrips() const {
        return server.roundTrips() + desktop->roundTrips() +
               platform::qtbackend::QtWindowFactory::roundTrips();
    }
    std::uint64_t replies() const { return server.repliesWaited() + desktop->repliesWaited(); }

    // What the step asks of the platform: one snapshot serves the list, the policies, the
    // corners and the restack.
    void step() {
        auto windows = server.snapshot(FocusOptions);
        long front = 0;
        for (const auto& e : windows->windowList().value_or(std::vector<platform::WindowInfo>{})) {
            if (e.layer != 0 || !e.ownerPID || !e.number)
                continue;
            if (workspace.activationPolicyOfProcess(*e.ownerPID, *windows) ==
                platform::ActivationPolicy::Regular) {
                front = *e.number;
                break;
            }
        }
        benchmark::DoNotOptimize(
            windows->windowNumbersAtPoints({platform::Point{1, 1}, platform::Point{1279, 1},
                                            platform::Point{1, 799}, platform::Point{1279, 799}}));
        if (front)
            dim->orderBelowListed(front, *windows);
        benchmark::DoNotOptimize(front);
    }

    // Another of the windows becomes the active one, as a taskbar asks; returns once the window
    // manager has raised it and the change has reached the program.
    void activateAnother() {
        static size_t next = 0;
        const xcb_window_t w = windows[next++ % windows.size()];
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = w;
        message.type = x->atom("_NET_ACTIVE_WINDOW");
        message.data.data32[0] = 2; // from a pager
        xcb_send_event(x->get(), 0, x->root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(x->get());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            auto active = x->wait<xcb_get_property_reply>(x->send(xcb_get_property(
                x->get(), 0, x->root(), x->atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1)));
            const auto values = platform::x11::propertyValues32(active.get());
            if (!values.empty() && values[0] == w)
                break;
            QThread::usleep(200);
        }
        // The window manager raises it with the activation; let its events arrive.
        QThread::msleep(2);
        QCoreApplication::processEvents();
    }
};

Fixture* fixture = nullptr;

void reportRoundTrips(benchmark::State& state, std::uint64_t trips, std::uint64_t replies) {
    state.counters["round_trips"] = benchmark::Counter(double(trips) / state.iterations());
    if (replies)
        state.counters["replies"] = benchmark::Counter(double(replies) / state.iterations());
}

void BM_WindowList50(benchmark::State& state) {
    const auto trips = fixture->server.roundTrips();
    const auto replies = fixture->server.repliesWaited();
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture->server.windowList(FocusOptions));
    reportRoundTrips(state, fixture->server.roundTrips() - trips,
                     fixture->server.repliesWaited() - replies);
}
BENCHMARK(BM_WindowList50)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_WindowNumberAtPoint50(benchmark::State& state) {
    const auto trips = fixture->server.roundTrips();
    const auto replies = fixture->server.repliesWaited();
    // Each query in a turn of its own, without a window list read before it.
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture->server.windowNumberAtPoint({640, 400}, 0));
        QCoreApplication::processEvents();
    }
    reportRoundTrips(state, fixture->server.roundTrips() - trips,
                     fixture->server.repliesWaited() - replies);
}
BENCHMARK(BM_WindowNumberAtPoint50)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ActivationPolicy50(benchmark::State& state) {
    const auto trips = fixture->desktop->roundTrips();
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture->desktop->activationPolicyOf(getpid()));
        QCoreApplication::processEvents();
    }
    reportRoundTrips(state, fixture->desktop->roundTrips() - trips, 0);
}
BENCHMARK(BM_ActivationPolicy50)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_RunningApplicationWithPid(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            fixture->workspace.runningApplicationWithProcessIdentifier(getpid()));
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_RunningApplicationWithPid)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ActivationPolicyOfProcess(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture->workspace.activationPolicyOfProcess(getpid()));
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ActivationPolicyOfProcess)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_OrderBelow(benchmark::State& state) {
    const long front = long(fixture->windows.back());
    const auto trips = platform::qtbackend::QtWindowFactory::roundTrips();
    for (auto _ : state)
        fixture->dim->orderBelow(front);
    reportRoundTrips(state, platform::qtbackend::QtWindowFactory::roundTrips() - trips, 0);
}
BENCHMARK(BM_OrderBelow)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A step after a real change: another window was activated.
void BM_RestackStep50(benchmark::State& state) {
    std::uint64_t trips = 0, replies = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fixture->activateAnother();
        const auto t0 = fixture->roundTrips();
        const auto r0 = fixture->replies();
        state.ResumeTiming();
        fixture->step();
        state.PauseTiming();
        trips += fixture->roundTrips() - t0;
        replies += fixture->replies() - r0;
        state.ResumeTiming();
    }
    reportRoundTrips(state, trips, replies);
}
BENCHMARK(BM_RestackStep50)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

// A step with nothing changed since the last one.
void BM_RestackStepUnchanged50(benchmark::State& state) {
    fixture->step();
    QCoreApplication::processEvents();
    fixture->step();
    const auto trips = fixture->roundTrips();
    const auto replies = fixture->replies();
    for (auto _ : state) {
        fixture->step();
        QCoreApplication::processEvents();
    }
    reportRoundTrips(state, fixture->roundTrips() - trips, fixture->replies() - replies);
}
BENCHMARK(BM_RestackStepUnchanged50)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        std::fputs("bench_restack: no X server (run inside scripts/x11-session.sh)\n", stderr);
        return 0;
    }
    QApplication app(argc, argv);
    Fixture f;
    fixture = &f;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture = nullptr;
    return 0;
}
