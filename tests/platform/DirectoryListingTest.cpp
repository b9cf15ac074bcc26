#include "base/DirectoryListing.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using platform::DirectoryEntry;
using platform::DirectoryListing;
using platform::EntryKind;

namespace {

std::map<std::string, EntryKind> kinds(const std::vector<DirectoryEntry>& entries) {
    std::map<std::string, EntryKind> out;
    for (const auto& entry : entries) {
        EXPECT_TRUE(entry.kindKnown) << entry.name;
        EXPECT_TRUE(out.emplace(entry.name, entry.kind).second) << entry.name << " listed twice";
    }
    return out;
}

class DirectoryListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.writeFile("tree/file", "x");
        dir.writeFile("tree/.hidden", "");
        dir.writeFile("tree/folder/inner", "");
        dir.makeSymlink("tree/linkToFolder", dir / "tree/folder");
        dir.makeSymlink("tree/dangling", dir / "tree/nothing");
        ::mkfifo((dir / "tree/pipe").c_str(), 0600);
        dir.makeSymlink("linkToTree", dir / "tree");
    }
    testing_support::TempDir dir;
};

} // namespace

TEST_F(DirectoryListingTest, ListsEveryEntryOnceWithItsOwnKind) {
    const auto entries = platform::listDirectory(dir / "tree");
    ASSERT_TRUE(entries);
    const std::map<std::string, EntryKind> expected{
        {"file", EntryKind::File},     {".hidden", EntryKind::File},
        {"folder", EntryKind::Folder}, {"linkToFolder", EntryKind::Link},
        {"dangling", EntryKind::Link}, {"pipe", EntryKind::Other},
    };
    EXPECT_EQ(kinds(*entries), expected);
    const auto hidden = std::ranges::find(*entries, std::string(".hidden"), &DirectoryEntry::name);
    ASSERT_NE(hidden, entries->end());
    EXPECT_TRUE(hidden->isHidden());
}

struct OpenCase {
    const char* name;
    std::string relative;
    DirectoryListing::Links links;
    bool opens;
};

TEST_F(DirectoryListingTest, OpensThroughALinkOnlyWhenAsked) {
    const std::vector<OpenCase> cases{
        {"a folder", "tree", DirectoryListing::Links::DoNotFollow, true},
        {"a link to a folder", "linkToTree", DirectoryListing::Links::DoNotFollow, false},
        {"a link, followed", "linkToTree", DirectoryListing::Links::Follow, true},
        {"a file", "tree/file", DirectoryListing::Links::Follow, false},
        {"nothing", "tree/nothing", DirectoryListing::Links::Follow, false},
        {"an empty path", "", DirectoryListing::Links::Follow, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.relative.empty() ? std::string() : dir / c.relative;
        auto listing = DirectoryListing::open(path, c.links);
        EXPECT_EQ(listing.isOpen(), c.opens);
        EXPECT_EQ(listing.descriptor() >= 0, c.opens);
        EXPECT_EQ(platform::listDirectory(path, c.links).has_value(), c.opens);
        if (!c.opens) {
            EXPECT_FALSE(listing.next());
        }
    }
}

TEST_F(DirectoryListingTest, InsideAnOpenFolderNeverThroughALink) {
    auto tree = DirectoryListing::open(dir / "tree");
    ASSERT_TRUE(tree.isOpen());
    auto folder = DirectoryListing::openInside(tree.descriptor(), "folder");
    ASSERT_TRUE(folder.isOpen());
    const auto inner = folder.remaining();
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].name, "inner");
    EXPECT_FALSE(DirectoryListing::openInside(tree.descriptor(), "linkToFolder").isOpen());
    EXPECT_FALSE(DirectoryListing::openInside(tree.descriptor(), "file").isOpen());
}

// Reading a descriptor's folder leaves the descriptor open and usable for the caller, and a
// listing read in part gives the rest from where it stopped.
TEST_F(DirectoryListingTest, ReadsADescriptorWithoutTakingIt) {
    const int fd = ::open((dir / "tree").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    {
        auto listing = DirectoryListing::ofDescriptor(fd);
        ASSERT_TRUE(listing.isOpen());
        EXPECT_NE(listing.descriptor(), fd);
        const auto first = listing.next();
        ASSERT_TRUE(first);
        const auto rest = listing.remaining();
        EXPECT_EQ(rest.size(), 5u);
        EXPECT_EQ(std::ranges::count(rest, first->name, &DirectoryEntry::name), 0);
        EXPECT_FALSE(listing.next());
    }
    EXPECT_EQ(kinds(DirectoryListing::ofDescriptor(fd).remaining()).size(), 6u);
    EXPECT_EQ(::close(fd), 0);
    EXPECT_FALSE(DirectoryListing::ofDescriptor(-1).isOpen());
}
