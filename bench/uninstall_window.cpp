// From "Uninstall" to the review table: a home on this desktop's layout with 50 applications the
// user installed and 20,000 entries in the folders the search reads. Reports the time until the
// table shows and the longest stretch the main thread went without handling events meanwhile.
//   QT_QPA_PLATFORM=offscreen bench_uninstall_window [--benchmark_... options]
#include "app/AppDelegate.h"
#include "app/ViewWindows.h"
#include "layout/SystemLayout.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "platform/linux/FreedesktopTrash.h"
#include "platform/linux/PathGrants.h"
#include "platform/qt/QtTimers.h"
#include "platform/testing/FixedUserDatabase.h"
#include "platform/testing/RecordingApplication.h"
#include "platform/testing/ScriptedModalUI.h"
#include "platform/testing/ScriptedStatusBar.h"
#include "platform/testing/ScriptedWorkspace.h"
#include "uninstaller/DVApplications.h"
#include "uninstaller/DVUninstallerViewController.h"
#include "uninstaller/UninstallerWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kApplications = 50;
constexpr int kScannedEntries = 20000;

void write(const std::string& path, const std::string& text, mode_t mode = 0644) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        std::abort();
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        std::abort();
    ::close(fd);
}

struct Machine {
    std::string root, home, target;
    std::shared_ptr<platform::Platform> platform;
    platform::testing::ScriptedModalUI* modal = nullptr;

    Machine() {
        char pattern[] = "/tmp/tolvane-bench-uninstall-XXXXXX";
        root = ::mkdtemp(pattern);
        home = root + "/home";
        const std::string apps = home + "/.local/share/applications";
        for (int a = 0; a < kApplications; ++a) {
            const std::string name = "App" + std::to_string(a);
            write(home + "/.local/opt/" + name + "/" + name, "#!/bin/sh\n", 0755);
            for (int i = 0; i < 20; ++i)
                write(home + "/.local/opt/" + name + "/lib/part" + std::to_string(i), "x");
            write(apps + "/org.example." + name + ".desktop",
                  "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + home +
                      "/.local/opt/" + name + "/" + name + " %U\n");
        }
        // The scanned folders: every application's settings, caches and data, and many more
        // unrelated entries, until there are kScannedEntries.
        int written = 0;
        const char* folders[] = {"/.config/", "/.cache/", "/.local/share/", "/.local/state/"};
        for (int i = 0; written < kScannedEntries; ++i) {
            const std::string owner =
                i < kApplications ? "App" + std::to_string(i) : "other-" + std::to_string(i);
            for (const char* folder : folders) {
                for (int j = 0; j < 10 && written < kScannedEntries; ++j, ++written)
                    write(home + folder + owner + "/file" + std::to_string(j), "data");
            }
        }
        target = apps + "/org.example.App7.desktop";

        platform = std::make_shared<platform::Platform>();
        platform->locations = platform::SystemLayout::freedesktop({{"PATH", home + "/.local/bin"}});
        platform->locations.systemRoot = root + "/system";
        platform->locations.applicationsFolder = apps;
        std::filesystem::create_directories(root + "/system/var");
        std::filesystem::create_directories(root + "/config");
        platform->defaults =
            std::make_shared<platform::UserDefaults>(root + "/config/com.drevalo.Tolvane.plist");
        auto modalUI = std::make_shared<platform::testing::ScriptedModalUI>();
        modal = modalUI.get();
        platform->modalUI = modalUI;
        platform->statusBar = std::make_shared<platform::testing::ScriptedStatusBar>();
        platform->application = std::make_shared<platform::testing::RecordingApplication>();
        platform->workspace = std::make_shared<platform::testing::ScriptedWorkspace>();
        platform->userDatabase = std::make_shared<platform::testing::FixedUserDatabase>(home);
        platform->folderGrants = std::make_shared<platform::linuxbackend::PathGrants>();
        platform->mainQueue = std::make_shared<platform::qtbackend::QtMainQueue>();
        platform->timers = std::make_shared<platform::qtbackend::QtTimers>();
        platform->trash = std::make_shared<platform::linuxbackend::FreedesktopTrash>();
        platform::Platform::install(platform);
        Windows::install(std::make_shared<ViewWindows>());
        // The three grants, once.
        for (const auto& folder : {home, apps, root + "/system/var"})
            modal->answerNextPanel(folder);
    }
    ~Machine() {
        platform::Platform::install(nullptr);
        std::filesystem::remove_all(root);
    }
};

void BM_UninstallToTable(benchmark::State& state) {
    Machine machine;
    AppDelegate delegate;
    platform::MenuItem uninstall("Uninstall", "uninstallApp:", "");
    uninstall.toolTip = machine.target;
    double longestBlock = 0, longestTable = 0;
    std::size_t rows = 0;

    // The main thread's heartbeat: the longest gap between two turns of the event loop.
    QElapsedTimer beat;
    double longestGap = 0;
    QTimer heart;
    heart.setInterval(0);
    QObject::connect(&heart, &QTimer::timeout, [&] {
        if (beat.isValid())
            longestGap = std::max(longestGap, beat.nsecsElapsed() / 1e6);
        beat.restart();
    });

    for (auto _ : state) {
        longestGap = 0;
        beat.invalidate();
        heart.start();
        QElapsedTimer clock;
        clock.start();
        delegate.performAction(uninstall);
        const double call = clock.nsecsElapsed() / 1e6;
        auto& open = UninstallerRegistries::shared().openUninstallWindows;
        if (open.empty())
            std::abort();
        DVUninstallerViewController* c = open.front();
        while (!(c->spinner->isHidden() && !c->tableView->isHidden()))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double shown = clock.nsecsElapsed() / 1e6;
        heart.stop();
        state.SetIterationTime(shown / 1000.0);
        longestBlock = std::max({longestBlock, longestGap, call});
        longestTable = std::max(longestTable, shown);
        rows = static_cast<std::size_t>(c->numberOfRowsInTableView());
        c->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        uninstallerwindow::waitForBackgroundWork();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["slowest_table_ms"] = longestTable;
    state.counters["longest_main_block_ms"] = longestBlock;
}
BENCHMARK(BM_UninstallToTable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
