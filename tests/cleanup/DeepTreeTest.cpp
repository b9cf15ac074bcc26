#include "cleanup/DVDiskUtility.h"
#include "support/FileTestHelpers.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr rlim_t kOpenFileLimit = 48;
constexpr int kDepth = 3000; // deeper than the limit, and longer than any path may be

// A chain root/d/d/.../d, `depth` folders below root, each holding a file "f.x" of 1 to 7
// bytes. Built one step at a time relative to the last, as no path can name the bottom.
struct Chain {
    std::uint64_t files = 0;   // bytes of all the files
    std::uint64_t folders = 0; // size attributes of the folders below root
};

Chain buildChain(const std::string& root, int depth) {
    Chain chain;
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < depth && fd >= 0; ++level) {
        ::mkdirat(fd, "d", 0700);
        const std::string bytes(static_cast<std::size_t>(level % 7 + 1), 'x');
        int file = ::openat(fd, "f.x", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        [[maybe_unused]] auto n = ::write(file, bytes.data(), bytes.size());
        ::close(file);
        chain.files += bytes.size();
        int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st;
        ::fstat(next, &st);
        chain.folders += static_cast<std::uint64_t>(st.st_size);
        ::close(fd);
        fd = next;
    }
    ::close(fd);
    return chain;
}

// Runs the body in a child whose open-file limit is low; its answer comes back as a number.
std::optional<std::uint64_t> inLimitedChild(const std::function<std::uint64_t()>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return std::nullopt;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        rlimit limit{kOpenFileLimit, kOpenFileLimit};
        std::uint64_t result = ~0ull;
        if (::setrlimit(RLIMIT_NOFILE, &limit) == 0)
            result = body();
        [[maybe_unused]] auto n = ::write(pipeFds[1], &result, sizeof result);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::uint64_t result = 0;
    const bool got = ::read(pipeFds[0], &result, sizeof result) == sizeof result;
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!got || !WIFEXITED(status) || result == ~0ull)
        return std::nullopt;
    return result;
}

// Names at each level of a chain, top to bottom, found by walking it.
std::vector<std::vector<std::string>> levels(const std::string& root) {
    std::vector<std::vector<std::string>> out;
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd >= 0) {
        out.emplace_back();
        int copy = ::dup(fd);
        DIR* dir = ::fdopendir(copy);
        while (dirent* e = dir ? ::readdir(dir) : nullptr)
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                out.back().emplace_back(e->d_name);
        if (dir)
            ::closedir(dir);
        std::sort(out.back().begin(), out.back().end());
        int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        ::close(fd);
        fd = next;
    }
    return out;
}

struct DeepCase {
    const char* name;
    std::function<std::uint64_t(const std::string& root)> run;
    // Given the chain and the size attribute of the top folder "d".
    std::function<std::uint64_t(const Chain&, std::uint64_t)> expected;
    std::size_t levelsLeft; // folders left counting root, each with what is listed
    std::vector<std::string> leftAtEachLevel;
};

// Trees far deeper than the open-file limit are measured and removed completely, each entry
// counted exactly once.
TEST(DeepTree, WalksOfAnyDepthAreCompleteAndExact) {
    auto& disk = DVDiskUtility::shared();
    const std::vector<DeepCase> cases{
        {"directorySize",
         [&](auto& r) { return static_cast<std::uint64_t>(disk.directorySize(r)); },
         [](const Chain& c, std::uint64_t) { return c.files + c.folders; },
         kDepth + 1,
         {"d", "f.x"}},
        // A taken folder counts what lies below it, not its own size attribute.
        {"deleteContentsOfFolder",
         [&](auto& r) { return disk.deleteContentsOfFolder(r); },
         [](const Chain& c, std::uint64_t top) { return c.files + c.folders - top; },
         1,
         {}},
        {"deleteFilesWithExtensions",
         [&](auto& r) { return disk.deleteFilesWithExtensions(r, {"x"}); },
         [](const Chain& c, std::uint64_t) { return c.files; },
         kDepth + 1,
         {"d"}},
        // Takes "d" only, so the top file (1 byte) stays.
        {"deleteEntriesWithPrefix",
         [&](auto& r) { return disk.deleteEntriesWithPrefix(r, "D"); },
         [](const Chain& c, std::uint64_t top) { return c.files - 1 + c.folders - top; },
         1,
         {"f.x"}},
        {"deleteItem",
         [&](auto& r) {
             disk.deleteItem(r + "/d");
             return std::uint64_t{0};
         },
         [](const Chain&, std::uint64_t) { return std::uint64_t{0}; },
         1,
         {"f.x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestPlatform env;
        const std::string root = env.dir.makeDir("deep");
        Chain chain = buildChain(root, kDepth);
        struct stat top;
        ASSERT_EQ(::stat((root + "/d").c_str(), &top), 0);
        const std::uint64_t expected = c.expected(chain, static_cast<std::uint64_t>(top.st_size));
        auto result = inLimitedChild([&] { return c.run(root); });
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, expected);
        auto left = levels(root);
        EXPECT_EQ(left.size(), c.levelsLeft);
        // What stays at each level above the bottom.
        for (std::size_t i = 0; i + 1 < left.size() || (left.size() == 1 && i == 0); ++i)
            ASSERT_EQ(left[i], c.leftAtEachLevel) << "level " << i;
        disk.deleteItem(root); // TempDir's own clean-up cannot reach this deep
    }
}

// A chain whose bottom cannot be removed: everything else goes, each entry is counted once,
// and what stays is exactly the path down to the bottom.
TEST(DeepTree, AnUnremovableBottomIsCountedOnceAndTheRestGoes) {
    testing_support::TestPlatform env;
    auto& disk = DVDiskUtility::shared();
    const std::string root = env.dir.makeDir("deep");
    Chain chain = buildChain(root, kDepth);
    // The bottom folder keeps its file: it may not be written to, and the child may not
    // override that (as root it drops the capabilities that would).
    int bottom = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < kDepth; ++level) {
        int next = ::openat(bottom, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(bottom);
        bottom = next;
    }
    int stuck = ::openat(bottom, "stuck", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::write(stuck, "0123456789", 10), 10);
    ::close(stuck);
    ASSERT_EQ(::fchmod(bottom, 0500), 0);
    struct stat top;
    ASSERT_EQ(::stat((root + "/d").c_str(), &top), 0);

    auto result = inLimitedChild([&] {
        PermissionsApply permissions;
        return permissions.ok() ? disk.deleteContentsOfFolder(root) : ~0ull;
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, chain.files + chain.folders - static_cast<std::uint64_t>(top.st_size) + 10);
    auto left = levels(root);
    ASSERT_EQ(left.size(), static_cast<std::size_t>(kDepth + 1));
    for (std::size_t i = 0; i < static_cast<std::size_t>(kDepth); ++i)
        ASSERT_EQ(left[i], std::vector<std::string>{"d"}) << "level " << i;
    EXPECT_EQ(left.back(), std::vector<std::string>{"stuck"});

    ::fchmod(bottom, 0700);
    ::close(bottom);
    disk.deleteItem(root);
    EXPECT_FALSE(exists(root));
}

} // namespace
