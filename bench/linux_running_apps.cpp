// How long listing the running applications takes with about 200 processes of this user.
// Run it under dbus-run-session to include the session-bus names.
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/ProcessTable.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Sleepers that bring this user's process count to the target; ended with the benchmark.
class Sleepers {
public:
    explicit Sleepers(std::size_t target) {
        std::size_t count = platform::linuxbackend::currentUserProcesses().size();
        for (; count < target; ++count) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
                _exit(127);
            }
            if (pid > 0)
                pids_.push_back(pid);
        }
    }
    ~Sleepers() {
        for (pid_t pid : pids_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

private:
    std::vector<pid_t> pids_;
};

void BM_RunningApplications(benchmark::State& state) {
    platform::linuxbackend::LinuxWorkspace workspace;
    std::size_t listed = 0;
    for (auto _ : state) {
        auto apps = workspace.runningApplications();
        listed = apps.size();
        benchmark::DoNotOptimize(apps);
    }
    state.counters["processes"] = static_cast<double>(listed);
}
BENCHMARK(BM_RunningApplications)->Unit(benchmark::kMillisecond);

void BM_ProcessTableOnly(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::linuxbackend::currentUserProcesses());
}
BENCHMARK(BM_ProcessTableOnly)->Unit(benchmark::kMillisecond);

void BM_OneApplicationByPid(benchmark::State& state) {
    platform::linuxbackend::LinuxWorkspace workspace;
    for (auto _ : state)
        benchmark::DoNotOptimize(workspace.runningApplicationWithProcessIdentifier(getpid()));
}
BENCHMARK(BM_OneApplicationByPid)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Sleepers sleepers(200);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
