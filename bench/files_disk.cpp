// Measuring and cleaning a large tree with the file toolbox, beside du and rm on the same tree.
//   bench_files_disk <work folder> [entries] [repeats]
// Builds <work folder>/tree once (about `entries` files and folders), then prints the median
// times and their ratios.
#include "cleanup/CleanupFlows.h"
#include "cleanup/DVDiskUtility.h"
#include "cleanup/DVFreeDiskSpace.h"
#include "platform/Platform.h"
#include "platform/qt/QtModalUI.h"
#include "platform/testing/FixedUserDatabase.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Runs a command to completion, its output discarded; returns false when it failed.
bool run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double timed(const std::vector<std::string>& args) {
    auto start = Clock::now();
    if (!run(args)) {
        std::fprintf(stderr, "failed: %s\n", args[0].c_str());
        std::exit(1);
    }
    return seconds(start);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::uint64_t ownSize(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Folders of 100 files each, in groups of 100 folders: a tree about `entries` entries large.
void buildTree(const std::string& root, long entries) {
    std::mt19937 random(42);
    std::uniform_int_distribution<int> size(0, 2000);
    std::string buffer(2000, 'x');
    mkdir(root.c_str(), 0755);
    const long folders = std::max(1L, entries / 101);
    for (long f = 0; f < folders; ++f) {
        std::string group = root + "/group" + std::to_string(f / 100);
        mkdir(group.c_str(), 0755);
        std::string folder = group + "/folder" + std::to_string(f);
        mkdir(folder.c_str(), 0755);
        for (int i = 0; i < 100; ++i) {
            std::string file = folder + "/file-" + std::to_string(i) + ".dat";
            int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0)
                continue;
            if (write(fd, buffer.data(), static_cast<std::size_t>(size(random))) < 0)
                std::perror("write");
            close(fd);
        }
    }
    std::string done = root + "/.complete";
    close(open(done.c_str(), O_WRONLY | O_CREAT, 0644));
}

long countEntries(const std::string& root) {
    long n = -1; // the folder itself
    std::string line = "find '" + root + "' | wc -l";
    if (FILE* p = popen(line.c_str(), "r")) {
        if (fscanf(p, "%ld", &n) != 1)
            n = -1;
        pclose(p);
    }
    return n - 1;
}

// One round of a side-by-side comparison: each side removes its own fresh copy, the order
// alternating by round so that neither always runs on a warmer cache.
void sideBySide(int round, const std::function<void()>& ours, const std::function<void()>& theirs) {
    if (round % 2 == 0) {
        ours();
        run({"sync"});
        theirs();
    } else {
        theirs();
        run({"sync"});
        ours();
    }
    run({"sync"});
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <work folder> [entries] [repeats]\n", argv[0]);
        return 2;
    }
    const std::string work = argv[1];
    // The progress window of the cleanup run below needs a (headless) GUI.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const long entries = argc > 2 ? std::atol(argv[2]) : 200000;
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 5;
    const std::string tree = work + "/tree";
    run({"mkdir", "-p", work});
    struct stat st;
    if (stat((tree + "/.complete").c_str(), &st) != 0) {
        std::printf("building a tree of about %ld entries in %s ...\n", entries, tree.c_str());
        run({"rm", "-rf", tree});
        buildTree(tree, entries);
    }
    std::printf("tree: %ld entries\n", countEntries(tree));
    auto& disk = DVDiskUtility::shared();

    // ---- measuring, warm cache
    disk.directorySize(tree);
    timed({"du", "-s", "--apparent-size", "-B1", tree});
    std::vector<double> ours, du;
    std::int64_t measured = 0;
    for (int i = 0; i < repeats; ++i) {
        auto start = Clock::now();
        measured = disk.directorySize(tree);
        ours.push_back(seconds(start));
        du.push_back(timed({"du", "-s", "--apparent-size", "-B1", tree}));
    }
    std::uint64_t duTotal = 0;
    if (FILE* p = popen(("du -s --apparent-size -B1 '" + tree + "'").c_str(), "r")) {
        if (fscanf(p, "%lu", &duTotal) != 1)
            duTotal = 0;
        pclose(p);
    }
    const bool sameTotal = duTotal == static_cast<std::uint64_t>(measured) + ownSize(tree);
    std::printf(
        "%-24s ours %8.4f s   du -s --apparent-size %8.4f s   ratio %.2f  (target <= 1.10)  "
        "total %s\n",
        "directorySize", median(ours), median(du), median(ours) / median(du),
        sameTotal ? "matches du" : "DIFFERS from du");

    // ---- cleaning: each side removes its own fresh copy
    const int cleanRepeats = std::max(1, repeats);
    std::vector<double> cleanOurs, cleanRm;
    bool totalsExact = true;
    for (int i = 0; i < cleanRepeats; ++i) {
        const std::string a = work + "/copy-a", b = work + "/copy-b";
        run({"rm", "-rf", a, b});
        run({"cp", "-a", tree, a});
        run({"cp", "-a", tree, b});
        run({"sync"});
        // What measure-then-remove must report: every entry below each top-level entry.
        std::uint64_t expected = static_cast<std::uint64_t>(disk.directorySize(a));
        for (long g = 0;; ++g) {
            std::string group = a + "/group" + std::to_string(g);
            if (lstat(group.c_str(), &st) != 0)
                break;
            expected -= ownSize(group);
        }
        auto clean = [&] {
            auto start = Clock::now();
            std::uint64_t total = disk.deleteContentsOfFolder(a);
            double t = seconds(start);
            totalsExact = totalsExact && total == expected;
            rmdir(a.c_str());
            cleanOurs.push_back(t);
            std::fprintf(stderr, "  clean run %d: ours %.3f s\n", i, t);
        };
        auto remove = [&] {
            cleanRm.push_back(timed({"rm", "-rf", b}));
            std::fprintf(stderr, "  clean run %d: rm   %.3f s\n", i, cleanRm.back());
        };
        sideBySide(i, clean, remove);
    }
    std::printf(
        "%-24s ours %8.4f s   rm -rf                %8.4f s   ratio %.2f  (target <= 1.20)  "
        "total %s\n",
        "deleteContentsOfFolder", median(cleanOurs), median(cleanRm),
        median(cleanOurs) / median(cleanRm), totalsExact ? "exact" : "WRONG");

    // ---- "Application Caches" on this desktop: the cleaner behind its progress window
    const std::string home = work + "/home";
    run({"mkdir", "-p", home});
    auto platform = std::make_shared<platform::Platform>();
    platform->modalUI = std::make_shared<platform::qtbackend::QtModalUI>();
    platform->userDatabase = std::make_shared<platform::testing::FixedUserDatabase>(home);
    platform->locations =
        platform::SystemLayout::freedesktop({{"XDG_CACHE_HOME", home + "/.cache"}});
    platform::Platform::install(platform);
    std::vector<double> cachesOurs, cachesRm;
    for (int i = 0; i < cleanRepeats; ++i) {
        const std::string cache = home + "/.cache", b = work + "/copy-b";
        run({"rm", "-rf", cache, b});
        run({"cp", "-a", tree, cache});
        run({"cp", "-a", tree, b});
        run({"sync"});
        auto clean = [&] {
            auto start = Clock::now();
            cleanup::runWithProgress("Application Caches",
                                     &DVFreeDiskSpace::cleanApplicationCaches);
            cachesOurs.push_back(seconds(start));
        };
        auto remove = [&] {
            cachesRm.push_back(timed({"rm", "-rf", b}));
        };
        sideBySide(i, clean, remove);
    }
    std::printf(
        "%-24s ours %8.4f s   rm -rf                %8.4f s   ratio %.2f  (target <= 1.20)\n",
        "Application Caches", median(cachesOurs), median(cachesRm),
        median(cachesOurs) / median(cachesRm));
    return 0;
}
