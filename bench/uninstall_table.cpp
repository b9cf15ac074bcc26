// The uninstaller's review table with many items: the time from a finished search to the table
// filled and drawn once, and the memory the window then holds, for 200, 2,000 and 20,000 items
// (real files in a temporary folder).
//   QT_QPA_PLATFORM=offscreen bench_uninstall_table [--benchmark_... options]
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "platform/testing/RecordingApplication.h"
#include "platform/testing/ScriptedModalUI.h"
#include "platform/testing/ScriptedWorkspace.h"
#include "uninstaller/DVUninstallerViewController.h"
#include "uninstaller/UninstallerWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

struct Machine {
    std::string root;
    std::shared_ptr<platform::Platform> platform;

    Machine() {
        char pattern[] = "/tmp/tolvane-bench-table-XXXXXX";
        root = ::mkdtemp(pattern);
        std::filesystem::create_directories(root + "/config");
        std::filesystem::create_directories(root + "/items");
        platform = std::make_shared<platform::Platform>();
        platform->defaults =
            std::make_shared<platform::UserDefaults>(root + "/config/com.drevalo.Tolvane.plist");
        platform->modalUI = std::make_shared<platform::testing::ScriptedModalUI>();
        platform->application = std::make_shared<platform::testing::RecordingApplication>();
        platform->workspace = std::make_shared<platform::testing::ScriptedWorkspace>();
        platform::Platform::install(platform);
    }
    ~Machine() {
        platform::Platform::install(nullptr);
        std::filesystem::remove_all(root);
    }

    std::vector<std::shared_ptr<AppRelatedData>> items(int count) const {
        std::vector<std::shared_ptr<AppRelatedData>> out;
        for (int i = 0; i < count; ++i) {
            const std::string path = root + "/items/file-" + std::to_string(i) + ".conf";
            if (::access(path.c_str(), F_OK) != 0)
                std::ofstream(path) << "x";
            auto item = std::make_shared<AppRelatedData>();
            item->filePath = platform::Url::fileURLWithPath(path);
            item->fileSize = static_cast<std::uint64_t>(i) * 37;
            item->isSelected = true;
            out.push_back(std::move(item));
        }
        return out;
    }
};

void BM_ReviewTable(benchmark::State& state) {
    Machine machine;
    const int count = static_cast<int>(state.range(0));
    const auto items = machine.items(count);
    long heldKiB = 0;
    for (auto _ : state) {
        auto* c = new DVUninstallerViewController;
        c->resize(780, 480);
        c->show();
        QCoreApplication::processEvents();
        const long before = residentKiB();
        QElapsedTimer clock;
        clock.start();
        c->uninstalledApp->appRelatedData = items;
        c->attachTableAndWarn();
        c->tableView->setHidden(false);
        c->tableView->viewport()->repaint();
        QCoreApplication::processEvents();
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        heldKiB = std::max(heldKiB, residentKiB() - before);
        c->close();
        delete c;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["rows"] = count;
    state.counters["held_KiB"] = static_cast<double>(heldKiB);
}
BENCHMARK(BM_ReviewTable)
    ->Arg(200)
    ->Arg(2000)
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
