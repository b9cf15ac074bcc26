// One change of the tint pane's colour well while tint screen is on: the choice and the archived
// colour written to the preferences file (atomically, with fsync) and the overlay recoloured.
// The picker sends one such change per step of a drag, so this is the cost of each step.
// Runs offscreen; the preferences file lives in $TMPDIR.

#include "app/AppDelegate.h"
#include "app/ViewWindows.h"
#include "effects/DVTintScreenViewController.h"
#include "platform/Menu.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "platform/testing/RecordingApplication.h"
#include "platform/testing/RecordingWindow.h"
#include "ui/DVColorWell.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void BM_TintColourChange(benchmark::State& state) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("tolvane-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto p = std::make_shared<platform::Platform>();
    p->defaults = std::make_shared<platform::UserDefaults>((folder / "prefs.plist").string());
    p->windows = std::make_shared<platform::testing::RecordingWindowFactory>();
    p->application = std::make_shared<platform::testing::RecordingApplication>();
    platform::Platform::install(p);
    Windows::install(std::make_shared<ViewWindows>());
    {
        AppDelegate delegate;
        platform::MenuItem enable("Enable", "tintScreenEnabled:");
        delegate.tintScreenEnabled(enable);
        platform::MenuItem row("Preferences", "displayTintScreenPreferences:");
        delegate.displayTintScreenPreferences(row);
        auto* pane = static_cast<DVTintScreenViewController*>(delegate.tintScreenPreferences);
        DVColorWell& well = *pane->customColorWell;
        int step = 0;
        for (auto _ : state) {
            well.setColor(platform::Color{(step % 256) / 255.0, 0.5, 0.25, 1});
            pane->customColorChanged(well);
            ++step;
        }
        pane->view()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_TintColourChange)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
