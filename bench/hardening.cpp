// Hostile input and deep trees, measured: how long each crafted property list takes to be
// refused and how much memory it costs, and how long deletes take on chains deeper than the
// open-file limit, with and without a bottom that cannot be removed.
//   bench_hardening <work folder>
// Each case runs in a child process, so its peak memory is its own.
#include "cleanup/DVDiskUtility.h"
#include "formats/PropertyList.h"
#include "platform/Platform.h"
#include "platform/linux/PathGrants.h"
#include "support/HostilePlists.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    double seconds = 0;
    long peakKilobytes = 0; // growth of the peak resident size during the case
    std::uint64_t result = 0;
};

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs the case in a child; `prepare` runs there first, outside the measurement.
Figures inChild(const std::function<void()>& prepare, const std::function<std::uint64_t()>& body) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        prepare();
        Figures f;
        const long before = peakKilobytes();
        auto start = Clock::now();
        f.result = body();
        f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        f.peakKilobytes = peakKilobytes() - before;
        if (write(fds[1], &f, sizeof f) != sizeof f)
            _exit(1);
        _exit(0);
    }
    close(fds[1]);
    Figures f;
    if (read(fds[0], &f, sizeof f) != sizeof f)
        f.seconds = -1;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return f;
}

// root/d/d/... `depth` folders, a 1-byte file in each; returns the total bytes below root.
std::uint64_t buildChain(const std::string& root, int depth) {
    mkdir(root.c_str(), 0700);
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    std::uint64_t total = 0;
    for (int i = 0; i < depth && fd >= 0; ++i) {
        mkdirat(fd, "d", 0700);
        int file = openat(fd, "f", O_WRONLY | O_CREAT, 0600);
        if (write(file, "x", 1) == 1)
            total += 1;
        close(file);
        int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
        struct stat st;
        fstat(next, &st);
        total += static_cast<std::uint64_t>(st.st_size);
        close(fd);
        fd = next;
    }
    if (fd >= 0) {
        int file = openat(fd, "stuck", O_WRONLY | O_CREAT, 0600);
        if (write(file, "0123456789", 10) == 10)
            total += 10;
        close(file);
    }
    close(fd);
    return total;
}

int bottomOf(const std::string& root, int depth) {
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth && fd >= 0; ++i) {
        int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
    }
    return fd;
}

// Lets permissions apply to this process even as root.
void dropOverrides() {
    struct {
        std::uint32_t version;
        int pid;
    } header{0x20080522, 0};
    struct {
        std::uint32_t effective, permitted, inheritable;
    } data[2]{};
    if (syscall(SYS_capget, &header, data) == 0) {
        data[0].effective &= ~((1u << 1) | (1u << 2));
        syscall(SYS_capset, &header, data);
    }
}

} // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <work folder>\n", argv[0]);
        return 2;
    }
    const std::string work = argv[1];
    auto p = std::make_shared<platform::Platform>();
    p->folderGrants = std::make_shared<platform::linuxbackend::PathGrants>();
    platform::Platform::install(p);

    std::printf("%-48s %10s %10s %s\n", "refused property list", "ms", "peak MB", "result");
    for (const auto& shape : testing_support::hostile::refusedShapes()) {
        Figures f = inChild([] {},
                            [&] {
                                return static_cast<std::uint64_t>(
                                    platform::plist::decode(shape.bytes).has_value());
                            });
        std::printf("%-48s %10.2f %10.1f %s\n", shape.name.c_str(), f.seconds * 1e3,
                    f.peakKilobytes / 1024.0, f.result ? "DECODED" : "refused");
    }

    std::printf("\n%-48s %10s %10s %s\n", "deleteContentsOfFolder on a chain", "ms", "peak MB",
                "total / expected");
    struct Deep {
        int depth;
        rlim_t openFiles;
        bool stuck;
    };
    const int only = argc > 2 ? std::atoi(argv[2]) : 0;
    for (Deep d : {Deep{1000, 1024, true}, Deep{2000, 1024, true}, Deep{4000, 1024, false},
                   Deep{8000, 1024, false}, Deep{22000, 20000, false}, Deep{22000, 20000, true},
                   Deep{100000, 64, false}}) {
        if (only && d.depth != only)
            continue;
        const std::string root = work + "/chain";
        const std::uint64_t expected = buildChain(root, d.depth);
        const std::uint64_t topSize = [&] {
            struct stat st;
            return stat((root + "/d").c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size)
                                                         : 0;
        }();
        // Held open only while it must be, as an open folder pins the whole chain above it in
        // the kernel's cache and makes every removal above it walk that chain.
        if (d.stuck) {
            int bottom = bottomOf(root, d.depth);
            fchmod(bottom, 0500);
            close(bottom);
        }
        Figures f = inChild(
            [&] {
                rlimit limit{d.openFiles, d.openFiles};
                setrlimit(RLIMIT_NOFILE, &limit);
                dropOverrides();
            },
            [&] { return DVDiskUtility::shared().deleteContentsOfFolder(root); });
        if (d.stuck) {
            int bottom = bottomOf(root, d.depth);
            fchmod(bottom, 0700);
            close(bottom);
        }
        char name[96];
        std::snprintf(name, sizeof name, "depth %d, %lu files open at most%s", d.depth,
                      static_cast<unsigned long>(d.openFiles), d.stuck ? ", stuck bottom" : "");
        std::printf("%-48s %10.1f %10.1f %llu / %llu\n", name, f.seconds * 1e3,
                    f.peakKilobytes / 1024.0, static_cast<unsigned long long>(f.result),
                    static_cast<unsigned long long>(expected - topSize));
        DVDiskUtility::shared().deleteItem(root);
    }
    return 0;
}
