#include "platform/UserDefaults.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using platform::Bytes;
using platform::PlistValue;
using platform::UserDefaults;

namespace {

constexpr const char* kWriterVariable = "TOLVANE_STORE_CRASH_WRITER";
constexpr int kReportFd = 3;
constexpr const char* kCounterKey = "Counter";
// Padding makes every write long enough for the kill to land inside it now and then.
constexpr const char* kPaddingKey = "Padding";
constexpr std::size_t kPaddingSize = 48 * 1024;

std::uint64_t counterOf(const UserDefaults& store) {
    auto value = store.objectForKey(kCounterKey);
    return value && value->asUInt() ? *value->asUInt() : 0;
}

// The writer: sets ever larger counters and reports each one that reached the disk. It runs
// until it is killed.
[[noreturn]] void runWriter(const char* path) {
    UserDefaults store(path);
    std::uint64_t next = counterOf(store) + 1;
    if (::write(kReportFd, "R", 1) != 1)
        _exit(2);
    for (;;) {
        store.setObject(PlistValue(next), kCounterKey);
        if (store.lastWriteSucceeded() &&
            ::write(kReportFd, &next, sizeof next) != static_cast<ssize_t>(sizeof next))
            _exit(3);
        ++next;
    }
}

// The test binary re-invoked with the variable set becomes the writer before main() runs.
[[maybe_unused]] const bool writerMode = [] {
    if (const char* path = std::getenv(kWriterVariable))
        runWriter(path);
    return false;
}();

struct WriterRun {
    bool started = false;
    std::vector<std::uint64_t> reported;
};

bool waitReadable(int fd, int milliseconds) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, milliseconds) == 1;
}

WriterRun runAndKill(const std::string& path, std::chrono::microseconds delay) {
    WriterRun run;
    int fds[2];
    if (pipe(fds) != 0)
        return run;
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    environment.push_back(std::string(kWriterVariable) + "=" + path);
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], kReportFd);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, self, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return run;
    }
    char ready = 0;
    run.started = waitReadable(fds[0], 10000) && read(fds[0], &ready, 1) == 1 && ready == 'R';
    if (run.started)
        std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Reports are 8-byte writes to a pipe, so each arrives whole or not at all.
    std::uint64_t value;
    while (read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value))
        run.reported.push_back(value);
    close(fds[0]);
    return run;
}

int countEntriesContaining(const std::string& folder, const char* part) {
    int count = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            count += std::strstr(entry->d_name, part) != nullptr;
        closedir(dir);
    }
    return count;
}

} // namespace

// A writer killed at any moment leaves a file that loads and holds either the last value it
// reported as written or the one it was writing.
TEST(UserDefaultsCrash, KilledWriterAlwaysLeavesTheOldOrTheNewValue) {
    testing_support::TempDir dir;
    const std::string path = dir / "com.drevalo.Tolvane.plist";
    const Bytes padding(kPaddingSize, 0x5A);
    {
        UserDefaults store(path);
        store.setObject(PlistValue(padding), kPaddingKey);
        store.setObject(PlistValue(std::uint64_t{0}), kCounterKey);
        ASSERT_TRUE(store.lastWriteSucceeded());
    }
    std::mt19937 random(7331);
    std::uniform_int_distribution<int> delayMicros(0, 20000);
    std::uint64_t previous = 0;
    int killedBetweenWriteAndReport = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int round = 0; round < 300 && std::chrono::steady_clock::now() < deadline; ++round) {
        SCOPED_TRACE(round);
        WriterRun run = runAndKill(path, std::chrono::microseconds(delayMicros(random)));
        ASSERT_TRUE(run.started);
        const std::uint64_t last = run.reported.empty() ? previous : run.reported.back();

        UserDefaults store(path);
        ASSERT_EQ(countEntriesContaining(dir.path(), ".corrupt-"), 0);
        const std::uint64_t value = counterOf(store);
        ASSERT_TRUE(value == last || value == last + 1)
            << "value " << value << ", last reported " << last;
        ASSERT_EQ(store.dataForKey(kPaddingKey), padding);
        killedBetweenWriteAndReport += value == last + 1;
        previous = value;
    }
    EXPECT_GT(previous, 0u); // the writers did get to write
    RecordProperty("killedBetweenWriteAndReport", killedBetweenWriteAndReport);
    // Each temporary left behind is a write that the kill interrupted.
    RecordProperty("killedDuringWrite", countEntriesContaining(dir.path(), ".tmp-"));
}
