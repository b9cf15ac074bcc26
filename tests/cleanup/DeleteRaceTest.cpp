#include "base/OpenFolder.h"
#include "cleanup/DVDiskUtility.h"
#include "support/ExchangeLoop.h"
#include "support/FileTestHelpers.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::ExchangeLoop;
using testing_support::exchangeNames;
using testing_support::snapshotTree;

bool isLink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A tree to clean with, beside it, an outside tree holding the same names. A child process
// swaps the folder to clean and one of its folders with links to the outside, atomically and
// without pause, while the parent runs one delete per round.
class SwapRace {
public:
    SwapRace(const std::string& work, const std::string& outside)
        : work_(work), outside_(outside), target_(work + "/target") {
        ::mkdir(work_.c_str(), 0700);
        ::mkdir(target_.c_str(), 0700);
        for (const std::string& dir : {outside_, outside_ + "/sub", outside_ + "/sub/deeper"})
            ::mkdir(dir.c_str(), 0700);
        for (const std::string& file :
             {outside_ + "/victim.download", outside_ + "/sub/victim.download",
              outside_ + "/sub/deeper/x.download", outside_ + "/match-a", outside_ + "/sub/s1"})
            write(file);
        restore();
        const ExchangeLoop::Step swapTarget{work_, "target", "link-target"};
        const ExchangeLoop::Step swapSub{target_, "sub", "link-sub"};
        swaps_.emplace(std::vector{swapTarget, swapSub, swapTarget, swapSub});
    }
    bool started() const { return swaps_->started(); }
    const std::string& target() const { return target_; }
    const std::string& outside() const { return outside_; }

    // One round: the tree made whole, the swapping let loose during the operation only.
    void round(const std::function<void()>& operation) {
        restore();
        swaps_->round(operation);
    }

private:
    static void write(const std::string& path) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            [[maybe_unused]] auto n = ::write(fd, "data", 4);
            ::close(fd);
        }
    }
    // The real folder at `name`, the link at `link`, whatever the swaps and deletes left.
    static void settle(const std::string& dir, const std::string& name, const std::string& link,
                       const std::string& to) {
        const std::string a = dir + "/" + name, b = dir + "/" + link;
        if (isLink(a)) {
            if (exists(b))
                exchangeNames(AT_FDCWD, a.c_str(), b.c_str());
            else
                ::rename(a.c_str(), b.c_str());
        }
        ::mkdir(a.c_str(), 0700);
        if (!exists(b))
            ::symlink(to.c_str(), b.c_str());
    }
    void restore() {
        settle(work_, "target", "link-target", outside_);
        settle(target_, "sub", "link-sub", outside_ + "/sub");
        ::mkdir((target_ + "/sub/deeper").c_str(), 0700);
        for (const char* file : {"/sub/victim.download", "/sub/deeper/x.download", "/match-a",
                                 "/victim.download", "/sub/s1"})
            write(target_ + file);
    }

    std::string work_, outside_, target_;
    std::optional<ExchangeLoop> swaps_;
};

struct RacedOperation {
    const char* name;
    std::function<void(const std::string& target)> run;
};

// Whatever the swaps do, a delete fails or stays inside: nothing outside ever changes, through
// the path forms (anchored at the home folder, or at the root) and the anchored forms, with
// the kernel's beneath-resolution and with the step-by-step walk.
TEST(DeleteRace, SwappingFoldersForLinksNeverRedirectsADelete) {
    auto& disk = DVDiskUtility::shared();
    const std::vector<RacedOperation> operations{
        {"deleteItem on a file",
         [&](auto& t) {
             disk.deleteItem(t + "/sub/victim.download");
         }},
        {"deleteItem on a folder",
         [&](auto& t) {
             disk.deleteItem(t + "/sub");
         }},
        {"deleteContentsOfFolder",
         [&](auto& t) {
             disk.deleteContentsOfFolder(t);
         }},
        {"deleteFilesWithExtensions",
         [&](auto& t) {
             disk.deleteFilesWithExtensions(t, {"download"});
         }},
        {"deleteEntriesWithPrefix",
         [&](auto& t) {
             disk.deleteEntriesWithPrefix(t, "S");
         }},
        {"deleteEntriesContaining",
         [&](auto& t) {
             disk.deleteEntriesContaining(t, "u");
         }},
        {"deleteItem below an open anchor",
         [&](auto& t) {
             auto anchor = platform::OpenFolder::atPath(t + "/..");
             disk.deleteItem(anchor, "target/sub/deeper/x.download");
         }},
        {"deleteContentsOfFolder below an open anchor",
         [&](auto& t) {
             auto anchor = platform::OpenFolder::atPath(t + "/..");
             disk.deleteContentsOfFolder(anchor, "target/sub");
         }},
    };
    constexpr int kRounds = 40;
    int removedInside = 0;
    for (bool stepByStep : {false, true}) {
        for (bool belowHome : {true, false}) {
            platform::OpenFolder::setStepByStepForTesting(stepByStep);
            testing_support::TestPlatform env;
            const std::string work = belowHome ? env.home + "/work" : env.dir / "work";
            SwapRace race(work, env.dir / "outside");
            ASSERT_TRUE(race.started());
            const std::string before = snapshotTree(race.outside());
            for (const auto& op : operations) {
                for (int round = 0; round < kRounds; ++round) {
                    race.round([&] { op.run(race.target()); });
                    ASSERT_EQ(snapshotTree(race.outside()), before)
                        << op.name << ", round " << round << (stepByStep ? ", step by step" : "")
                        << (belowHome ? ", below home" : ", below the root");
                    removedInside += !exists(race.target() + "/sub/victim.download");
                }
            }
        }
    }
    platform::OpenFolder::setStepByStepForTesting(false);
    // The race was real: many deletes went through, inside.
    EXPECT_GT(removedInside, 0);
}

} // namespace
