#include "cleanup/DVDiskUtility.h"
#include "platform/FolderGrants.h"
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

void writeSmall(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        [[maybe_unused]] auto n = ::write(fd, "data", 4);
        ::close(fd);
    }
}

// A granted folder <work>/above/root and, beside it, an outside copy <outside>/root with the
// same names. A child process swaps "above" with a link to <outside> in a loop, atomically,
// while the parent cleans inside the granted folder.
class AboveRootSwap {
public:
    AboveRootSwap(const std::string& work, const std::string& outside)
        : work_(work), outside_(outside) {
        ::mkdir(work_.c_str(), 0700);
        ::mkdir((work_ + "/above").c_str(), 0700);
        ::symlink(outside_.c_str(), (work_ + "/link-above").c_str());
        ::mkdir(outside_.c_str(), 0700);
        fill(outside_ + "/root");
        fill(root());
        const ExchangeLoop::Step swapAbove{work_, "above", "link-above"};
        swaps_.emplace(std::vector{swapAbove, swapAbove});
    }
    bool started() const { return swaps_->started(); }
    std::string root() const { return work_ + "/above/root"; }
    const std::string& outside() const { return outside_; }

    // One round: the tree made whole, the swapping let loose during the operation only.
    void round(const std::function<void()>& operation) {
        settle();
        fill(root());
        swaps_->round(operation);
        settle();
    }

private:
    static void fill(const std::string& root) {
        for (const std::string& dir : {root, root + "/target", root + "/target/sub"})
            ::mkdir(dir.c_str(), 0700);
        for (const char* file :
             {"/target/a.download", "/target/sub/b.download", "/target/s1", "/target/match"})
            writeSmall(root + file);
    }
    // The real folder back at "above" whatever the swaps left.
    void settle() {
        struct stat st;
        if (::lstat((work_ + "/above").c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            exchangeNames(swaps_->folderFd(0), "above", "link-above");
    }

    std::string work_, outside_;
    std::optional<ExchangeLoop> swaps_;
};

// Access to a granted folder holds that folder from the moment it starts: a folder above it
// swapped for a link later never redirects a removal inside it to the folder the link names.
TEST(GrantedRootRace, AFolderAboveAGrantedRootSwappedForALinkNeverRedirectsARemoval) {
    auto& disk = DVDiskUtility::shared();
    testing_support::TestPlatform env;
    AboveRootSwap race(env.dir / "work", env.dir / "outside");
    ASSERT_TRUE(race.started());
    env.grants.setEnforced(true);
    env.grants.startAccessing(race.root());
    const std::string target = race.root() + "/target";
    const std::vector<std::pair<const char*, std::function<void()>>> operations{
        {"deleteItem",
         [&] {
             disk.deleteItem(target + "/sub/b.download");
         }},
        {"deleteContentsOfFolder",
         [&] {
             disk.deleteContentsOfFolder(target);
         }},
        {"deleteFilesWithExtensions",
         [&] {
             disk.deleteFilesWithExtensions(target, {"download"});
         }},
        {"deleteEntriesWithPrefix",
         [&] {
             disk.deleteEntriesWithPrefix(target, "S");
         }},
        {"deleteEntriesContaining",
         [&] {
             disk.deleteEntriesContaining(target, "atc");
         }},
    };
    const std::string before = snapshotTree(race.outside());
    const std::string whole = snapshotTree(target);
    int removedInside = 0;
    for (const auto& [name, run] : operations) {
        for (int round = 0; round < 40; ++round) {
            race.round(run);
            ASSERT_EQ(snapshotTree(race.outside()), before) << name << ", round " << round;
            removedInside += snapshotTree(target) != whole;
        }
    }
    // The removals went through, inside the granted folder.
    EXPECT_EQ(removedInside, 5 * 40);
}

} // namespace
