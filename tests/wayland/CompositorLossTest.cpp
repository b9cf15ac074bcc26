#include "wayland/PrivateCompositor.h"
#include "wayland/WaylandSupport.h"

#include "app/AppDelegate.h"
#include "formats/PropertyList.h"
#include "platform/Menu.h"
#include "platform/PowerAssertions.h"
#include "platform/Timers.h"
#include "platform/UserDefaults.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandIdleInhibit.h"
#include "platform/wayland/WaylandLimits.h"
#include "platform/wayland/WaylandPasteboard.h"
#include "platform/wayland/WaylandWindows.h"
#include "settings/DVTintScreen.h"
#include "settings/PreferenceKeys.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPlatform.h"
#include "wayland/wlr-layer-shell-unstable-v1-client.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <gtest/gtest.h>
#include <wayland-client.h>

#include <ctime>
#include <mutex>

namespace {

namespace wlb = platform::wayland;
using wl::PrivateSway;

// CPU time of this thread (the one the event loop and the program run on), in milliseconds.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The event loop left alone for a while, sleeping unless something keeps waking it.
double cpuMsOfIdleLoop(int milliseconds) {
    const double before = threadCpuMs();
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return threadCpuMs() - before;
}

// What the Wayland backend logged, while it lives.
class WaylandLog {
public:
    WaylandLog() {
        instance() = this;
        previous_ = qInstallMessageHandler(&WaylandLog::handle);
    }
    ~WaylandLog() {
        qInstallMessageHandler(previous_);
        instance() = nullptr;
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    static WaylandLog*& instance() {
        static WaylandLog* log = nullptr;
        return log;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        auto* self = instance();
        if (self && context.category &&
            std::string_view(context.category) == "tolvane.platform.wayland") {
            std::lock_guard lock(self->mutex_);
            self->lines_.push_back(text.toStdString());
        }
        if (self && self->previous_)
            self->previous_(type, context, text);
    }
    QtMessageHandler previous_ = nullptr;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Installs a platform of do-nothing backends when dropped: the test's backends then go before
// its compositor does, and no later test hears of its loss.
struct UninstallAtEnd {
    ~UninstallAtEnd() { platform::Platform::install(std::make_shared<platform::Platform>()); }
};

// The program's Wayland backends on one compositor, in a test platform.
struct Backends {
    explicit Backends(const std::string& socket)
        : connection(std::make_shared<wlb::WaylandConnection>(socket)),
          pasteboard(std::make_shared<wlb::WaylandPasteboard>(connection)),
          awake(std::make_shared<wlb::WaylandIdleInhibit>(connection)),
          limits(std::make_shared<wlb::WaylandLimits>(
              connection, [board = pasteboard] { return board->isAvailable(); })) {}
    void install(platform::Platform& p) const {
        p.windows = std::make_shared<wlb::WaylandWindowFactory>(connection);
        p.pasteboard = pasteboard;
        p.powerAssertions = std::make_shared<platform::PowerAssertionChain>(
            std::vector<std::shared_ptr<platform::PowerAssertions>>{awake});
        p.limits = limits;
    }
    std::shared_ptr<wlb::WaylandConnection> connection;
    std::shared_ptr<wlb::WaylandPasteboard> pasteboard;
    std::shared_ptr<wlb::WaylandIdleInhibit> awake;
    std::shared_ptr<wlb::WaylandLimits> limits;
};

bool isOn(const platform::Menu& menu, const char* heading) {
    const auto* row = menu.itemWithTitle(heading);
    if (!row || !row->submenu)
        return false;
    const auto* enable = row->submenu->itemWithTitle("Enable");
    return row->isBold() || (enable && enable->state == 1);
}

bool fire(std::shared_ptr<platform::Timer>& timer) {
    return timer && static_cast<platform::testing::ManualTimer&>(*timer).fire();
}

constexpr const char* onTools[] = {keys::TintScreenEnabled, keys::ClipboardEnabled,
                                   keys::PreventSleepEnabled};

struct LossCase {
    const char* name;
    // Qt's windows are on the compositor that dies too (so no alert can show).
    bool windowsGoToo;
    // The compositor lives on and closes only the program's own connection, for a request it
    // refuses (a layer that does not exist), instead of dying.
    bool protocolError = false;
};

void PrintTo(const LossCase& c, std::ostream* os) {
    *os << c.name;
}

class WlCompositorLoss : public ::testing::TestWithParam<LossCase> {
protected:
    void SetUp() override {
        if (!wl::haveSway())
            GTEST_SKIP() << "needs the headless sway of scripts/wayland-session.sh";
    }
};

// The program's backends on a compositor that is killed while the tint, the clipboard history
// and prevent sleep are on: the program goes on, every tool reads as off in the menu and shows
// nothing, the stored choices and the history stay, one notice says so (or the log, where no
// window can show), and the event loop sleeps (no spin on the hung-up socket).
TEST_P(WlCompositorLoss, ToolsTurnOffAndTheProgramRests) {
    PrivateSway sway;
    ASSERT_TRUE(sway.started());
    UninstallAtEnd uninstall;
    auto t = testing_support::makeTestPlatform();
    Backends backends(sway.socket());
    ASSERT_TRUE(backends.connection->isConnected());
    ASSERT_TRUE(backends.pasteboard->isAvailable());
    ASSERT_TRUE(backends.awake->isAvailable());
    backends.install(*t.platform);
    auto& store = *t.platform->defaults;
    store.setBool(true, keys::StartMessageAlertSuppression);
    for (const char* key : onTools)
        store.setBool(true, key);
    t.workspace.applications = {platform::RunningApplication{}};
    t.workspace.applications[0].processIdentifier = 4321;
    t.workspace.frontmostIndex = 0;

    WaylandLog log;
    auto delegate = std::make_unique<AppDelegate>();
    delegate->applicationDidFinishLaunching();
    ASSERT_TRUE(t.modal.alerts.empty()) << t.modal.alerts[0].messageText;

    // On, for real: a tint surface on the output, the inhibitor held, another client's copy
    // recorded.
    auto* tint = dynamic_cast<wlb::LayerTintWindow*>(delegate->tintWindow.get());
    ASSERT_TRUE(tint);
    EXPECT_EQ(tint->surfaceCount(), 1u);
    ASSERT_TRUE(fire(delegate->sleepTimer));
    EXPECT_TRUE(backends.awake->isInhibiting());
    wl::Child copier(TOLVANE_WAYLAND_COPIER_HELPER, {},
                     {{"TOLVANE_COPIER_TYPES", "text/plain;charset=utf-8\tcopied before"},
                      {"WAYLAND_DISPLAY", QString::fromStdString(sway.socket())}});
    ASSERT_TRUE(wl::waitUntil([&] {
        fire(delegate->clipboardTimer);
        return !delegate->clipboardModel.clipboardData.empty();
    }));
    EXPECT_EQ(delegate->clipboardModel.clipboardData, std::vector<std::string>{"copied before"});
    EXPECT_TRUE(backends.connection->roundtrip());
    delegate->buildStatusMenu(false);
    for (const char* heading : {"Tint Screen", "Clipboard", "Prevent Sleep"})
        EXPECT_TRUE(isOn(*delegate->mainMenu, heading)) << heading;
    const std::size_t alertsBefore = t.modal.alerts.size();

    std::optional<testing_support::ScopedEnvironment> qtsCompositor;
    if (GetParam().windowsGoToo && QGuiApplication::platformName() != "wayland")
        GTEST_SKIP() << "needs Qt on its wayland platform";
    if (GetParam().windowsGoToo)
        qtsCompositor.emplace("WAYLAND_DISPLAY", sway.socket());
    wl_surface* refusedSurface = nullptr;
    zwlr_layer_surface_v1* refused = nullptr;
    if (GetParam().protocolError) {
        refusedSurface = wl_compositor_create_surface(backends.connection->compositor());
        refused = zwlr_layer_shell_v1_get_layer_surface(backends.connection->layerShell(),
                                                        refusedSurface, nullptr, 99, "refused");
        backends.connection->flush();
    } else {
        sway.kill();
    }
    ASSERT_TRUE(wl::waitUntil([&] { return !delegate->tintScreenModel.isTintScreenEnabled; }))
        << "the tint still reads as on after the compositor went";
    EXPECT_FALSE(backends.connection->isConnected());
    // Proxies of a lost connection are freed as any other.
    if (refused)
        zwlr_layer_surface_v1_destroy(refused);
    if (refusedSurface)
        wl_surface_destroy(refusedSurface);
    wl::settle(100);

    delegate->buildStatusMenu(false);
    for (const char* heading : {"Tint Screen", "Clipboard", "Prevent Sleep"})
        EXPECT_FALSE(isOn(*delegate->mainMenu, heading)) << heading << " still reads as on";
    EXPECT_EQ(tint->surfaceCount(), 0u);
    EXPECT_EQ(tint->presentation(), platform::WindowPresentation::Nothing);
    EXPECT_FALSE(backends.awake->isInhibiting());
    EXPECT_FALSE(delegate->clipboardTimer);
    EXPECT_FALSE(delegate->sleepTimer);
    EXPECT_EQ(delegate->clipboardModel.clipboardData, std::vector<std::string>{"copied before"});
    store.synchronize();
    platform::UserDefaults onFile(t.preferencesFile());
    for (const char* key : onTools)
        EXPECT_TRUE(onFile.boolForKey(key)) << key << " was stored off";
    const auto history = onFile.dataForKey(keys::ClipboardContent);
    ASSERT_TRUE(history);
    const auto decoded = platform::plist::decode(*history);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(DVClipboard::decodeHistory(*decoded),
              std::optional(std::vector<std::string>{"copied before"}));

    const auto lines = log.lines();
    const auto logged = [&](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const auto& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(logged(GetParam().protocolError
                           ? "the compositor closed the connection: protocol error"
                           : "the connection to the compositor is lost"));
    EXPECT_EQ(sway.running(), GetParam().protocolError);
    if (GetParam().windowsGoToo) {
        EXPECT_EQ(t.modal.alerts.size(), alertsBefore);
        EXPECT_TRUE(logged("Tools Were Turned Off: Tint Screen and Clipboard need"));
    } else {
        ASSERT_EQ(t.modal.alerts.size(), alertsBefore + 1);
        EXPECT_EQ(t.modal.alerts.back().messageText, "Tools Were Turned Off");
        EXPECT_FALSE(logged("Were Turned Off"));
    }

    // Asleep while nothing happens: a notifier left on the hung-up socket would spin.
    const double cpu = cpuMsOfIdleLoop(2000);
    EXPECT_LT(cpu, 200.0) << "the event loop keeps waking after the loss";

    // Choosing the tint again says once that this desktop cannot, as any tool that cannot.
    delegate->tintScreenEnabled(
        *delegate->mainMenu->itemWithTitle("Tint Screen")->submenu->itemWithTitle("Enable"));
    EXPECT_FALSE(delegate->tintScreenModel.isTintScreenEnabled);
    // Everything made on the lost connection goes without touching it.
    delegate.reset();
}

INSTANTIATE_TEST_SUITE_P(Table, WlCompositorLoss,
                         ::testing::Values(LossCase{"QtStaysConnected", false},
                                           LossCase{"QtsCompositorGoesToo", true},
                                           LossCase{"OnlyTheProgramsConnection", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TakenBack {
    const char* name;
    const char* interface;        // the global the compositor takes back
    std::vector<const char*> off; // the tools that go off with it
    std::vector<const char*> on;  // those that stay
};

void PrintTo(const TakenBack& c, std::ostream* os) {
    *os << c.name;
}

class WlGlobalTakenBack : public ::testing::TestWithParam<TakenBack> {
protected:
    void SetUp() override {
        if (!wl::haveSway())
            GTEST_SKIP() << "needs the headless sway of scripts/wayland-session.sh";
    }
};

// A compositor that takes back a global the tools use (sway never does; its registry's
// global_remove is played to the connection): the tools that need it go off with one notice,
// the others stay on, and nothing sends a request on what was taken back.
TEST_P(WlGlobalTakenBack, TurnsOffOnlyTheToolsThatNeedIt) {
    const auto& c = GetParam();
    PrivateSway sway;
    ASSERT_TRUE(sway.started());
    UninstallAtEnd uninstall;
    auto t = testing_support::makeTestPlatform();
    Backends backends(sway.socket());
    backends.install(*t.platform);
    auto& store = *t.platform->defaults;
    store.setBool(true, keys::StartMessageAlertSuppression);
    for (const char* key : onTools)
        store.setBool(true, key);
    auto delegate = std::make_unique<AppDelegate>();
    delegate->applicationDidFinishLaunching();
    ASSERT_TRUE(fire(delegate->sleepTimer));
    ASSERT_TRUE(backends.awake->isInhibiting());

    const std::uint32_t name = backends.connection->globalName(c.interface);
    ASSERT_NE(name, 0u) << c.interface;
    backends.connection->globalRemoved(name);
    EXPECT_EQ(backends.connection->globalName(c.interface), 0u);
    ASSERT_TRUE(wl::waitUntil([&] { return !t.modal.alerts.empty(); })) << "no notice";
    delegate->buildStatusMenu(false);
    for (const char* heading : c.off)
        EXPECT_FALSE(isOn(*delegate->mainMenu, heading)) << heading << " still reads as on";
    for (const char* heading : c.on)
        EXPECT_TRUE(isOn(*delegate->mainMenu, heading)) << heading << " went off";
    ASSERT_EQ(t.modal.alerts.size(), 1u);

    // What is left still works, and asks nothing of what went.
    fire(delegate->sleepTimer);
    backends.pasteboard->setString("after");
    delegate->applyTintScreen();
    EXPECT_TRUE(backends.connection->roundtrip()) << "a request on a global taken back";
    EXPECT_TRUE(backends.connection->isConnected());
    for (const char* key : onTools)
        EXPECT_TRUE(store.boolForKey(key)) << key;
    delegate.reset();
    EXPECT_TRUE(backends.connection->roundtrip());
}

INSTANTIATE_TEST_SUITE_P(Table, WlGlobalTakenBack,
                         ::testing::Values(TakenBack{"DataControl",
                                                     "zwlr_data_control_manager_v1",
                                                     {"Clipboard"},
                                                     {"Tint Screen", "Prevent Sleep"}},
                                           // The idle inhibitor's surface is a layer surface too.
                                           TakenBack{"LayerShell",
                                                     "zwlr_layer_shell_v1",
                                                     {"Tint Screen", "Prevent Sleep"},
                                                     {"Clipboard"}},
                                           TakenBack{"IdleInhibit",
                                                     "zwp_idle_inhibit_manager_v1",
                                                     {"Prevent Sleep"},
                                                     {"Tint Screen", "Clipboard"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The real program on a compositor that dies: Qt's wayland platform ends the process ("The
// Wayland connection broke"), with exit status 1 and no signal (no core); its single-instance
// name is free again, nothing is left in its folders, the stored choices stay, and the next start
// on a new compositor shows the tint again.
TEST(WlCompositorLossProgram, EndsCleanlyAndTheNextStartTintsAgain) {
    if (!wl::haveSway())
        GTEST_SKIP() << "needs the headless sway of scripts/wayland-session.sh";
    auto bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    const auto owned = [&] {
        return bus.interface()->isServiceRegistered("com.drevalo.Tolvane");
    };
    ASSERT_FALSE(owned()) << "another program holds the name";
    testing_support::TempDir dir;
    namespace k = keys;
    const auto tinted = [](PrivateSway& sway) {
        const QImage shot = sway.screenshot();
        // Blue at "90% Intensity" over sway's grey background.
        return !shot.isNull() && qBlue(shot.pixel(320, 240)) > qRed(shot.pixel(320, 240)) + 40;
    };
    {
        PrivateSway sway;
        ASSERT_TRUE(sway.started());
        ASSERT_FALSE(tinted(sway)) << "tinted before the program started";
        auto program = wl::startProgram(
            dir, {{k::TintScreenEnabled, true}, {k::ClipboardEnabled, true}},
            {{k::SelectedTintScreenColor, "Blue Color"}, {k::SelectedIntensity, "90% Intensity"}},
            sway.socket());
        ASSERT_TRUE(wl::waitUntil([&] { return tinted(sway); }, 20000))
            << "no tint: " << std::hex << sway.screenshot().pixel(320, 240) << " "
            << program->stop();
        ASSERT_TRUE(wl::waitUntil(owned, 5000));
        sway.kill();
        auto& process = program->process();
        ASSERT_TRUE(process.waitForFinished(10000)) << "still running after the compositor died";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "ended by a signal";
        EXPECT_EQ(process.exitCode(), 1);
        const std::string output = process.readAll().toStdString();
        EXPECT_NE(output.find("The Wayland connection broke"), std::string::npos) << output;
        EXPECT_TRUE(wl::waitUntil([&] { return !owned(); }, 5000)) << "the name is still held";
    }
    const QStringList left = QDir(QString::fromStdString(dir / "config"))
                                 .entryList(QDir::Files | QDir::Hidden | QDir::System);
    EXPECT_EQ(left, QStringList{"com.drevalo.Tolvane.plist"});
    EXPECT_TRUE(wl::storedBool(dir, k::TintScreenEnabled));
    EXPECT_TRUE(wl::storedBool(dir, k::ClipboardEnabled));

    PrivateSway next;
    ASSERT_TRUE(next.started());
    ASSERT_FALSE(tinted(next));
    auto again = wl::startProgram(dir, {}, {}, next.socket());
    EXPECT_TRUE(wl::waitUntil([&] { return tinted(next); }, 20000)) << "the tint did not return";
    again->stop();
}

// What the program recorded just before the compositor died reaches the preferences file, also
// a second copy inside the quiet time that gathers a burst of changes into one write.
TEST(WlCompositorLossProgram, WhatWasRecordedJustBeforeIsKept) {
    if (!wl::haveSway())
        GTEST_SKIP() << "needs the headless sway of scripts/wayland-session.sh";
    testing_support::TempDir dir;
    PrivateSway sway;
    ASSERT_TRUE(sway.started());
    auto program = wl::startProgram(dir, {{keys::ClipboardEnabled, true}}, {}, sway.socket());
    const auto storedHistory = [&] {
        platform::UserDefaults onFile(dir / "config/com.drevalo.Tolvane.plist");
        const auto data = onFile.dataForKey(keys::ClipboardContent);
        const auto value = data ? platform::plist::decode(*data) : std::nullopt;
        const auto history = value ? DVClipboard::decodeHistory(*value) : std::nullopt;
        return history.value_or(std::vector<std::string>{});
    };
    const auto copy = [&](const char* text) {
        return std::make_unique<wl::Child>(
            TOLVANE_WAYLAND_COPIER_HELPER, QStringList{},
            std::map<QString, QString>{
                {"TOLVANE_COPIER_TYPES", QString("text/plain;charset=utf-8\t") + text},
                {"WAYLAND_DISPLAY", QString::fromStdString(sway.socket())}});
    };
    // Another application in front, whose copies are recorded.
    wl::Child front(TOLVANE_WAYLAND_WHITE_CLIENT_HELPER, {},
                    {{"TOLVANE_WHITE_CLIENT_LOG", QString::fromStdString(dir / "presses")},
                     {"QT_QPA_PLATFORM", "wayland"},
                     {"WAYLAND_DISPLAY", QString::fromStdString(sway.socket())}});
    ASSERT_TRUE(wl::waitUntil(
        [&] { return sway.screenshot().pixel(320, 240) == qRgb(255, 255, 255); }, 20000));
    auto first = copy("first copy");
    ASSERT_TRUE(wl::waitUntil([&] { return !storedHistory().empty(); }, 10000)) << program->stop();
    auto second = copy("second copy");
    // Recorded within the poll's second, and not yet written: the quiet time after the first
    // write lasts five seconds.
    wl::settle(2500);
    sway.kill();
    ASSERT_TRUE(program->process().waitForFinished(10000));
    EXPECT_EQ(storedHistory(), (std::vector<std::string>{"second copy", "first copy"}));
}

} // namespace
