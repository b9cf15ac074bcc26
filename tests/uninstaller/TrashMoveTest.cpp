// The move into the freedesktop Trash against awkward names, broken Trash folders and a
// second process that swaps folders for links while items move.
#include "support/ExchangeLoop.h"
#include "uninstaller/UninstallerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::snapshotTree;
using Trash = platform::linuxbackend::FreedesktopTrash;

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Percent-decoding as a file manager does it, strict: a broken escape gives nothing.
std::optional<std::string> strictDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return std::nullopt;
        out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// The names in a folder, hidden ones included.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (auto* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct TrashHome {
    testing_support::TempDir dir;
    std::string home = dir.makeDir("home");
    ScopedEnvironment homeVar{"HOME", home};
    ScopedEnvironment dataVar{"XDG_DATA_HOME", home + "/.local/share"};
    std::string trash = home + "/.local/share/Trash";
};

TEST(FreedesktopTrash, EveryNameComesBackFromItsInformationFile) {
    TrashHome t;
    const std::vector<std::string> names = {
        "line\nfeed",  "a%2Fb",       "100%",     "%",           "sp ace",
        "caf\xC3\xA9", "bad\xFF\xFE", "ctl\x01x", "q?h#a&b=c;d", "plus+comma,",
        "~tilde_-.",   "back\\slash", "tab\tx",   "\"quoted'",
    };
    Trash trash;
    std::map<std::string, std::string> contentOf;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string path = t.dir.writeFile("home/docs/" + names[i], "n" + std::to_string(i));
        contentOf[path] = "n" + std::to_string(i);
        SCOPED_TRACE(path);
        ASSERT_TRUE(trash.trashItem(path));
        EXPECT_FALSE(exists(path));
    }
    const auto infos = namesIn(t.trash + "/info");
    ASSERT_EQ(infos.size(), names.size());
    std::set<std::string> restored;
    for (const auto& info : infos) {
        SCOPED_TRACE(info);
        const std::string text = readAll(t.trash + "/info/" + info);
        auto keys = readTrashInfo(t.trash + "/info/" + info);
        const std::string& value = keys["Path"];
        // One key a line: the value holds nothing that a key file reader would change.
        for (unsigned char c : value)
            EXPECT_TRUE(std::isalnum(c) || std::strchr("-._~/%", c)) << int(c);
        const auto original = strictDecoded(value);
        ASSERT_TRUE(original);
        ASSERT_TRUE(contentOf.contains(*original)) << *original;
        EXPECT_EQ(Trash::decodePath(value), original);
        const std::string inTrash = info.substr(0, info.size() - std::string(".trashinfo").size());
        EXPECT_EQ(readAll(t.trash + "/files/" + inTrash), contentOf[*original]);
        EXPECT_NE(text.find("\nDeletionDate="), std::string::npos);
        restored.insert(*original);
    }
    EXPECT_EQ(restored.size(), names.size());
}

TEST(FreedesktopTrash, ANameTooLongForTheInformationFileIsShortenedInTheTrashOnly) {
    TrashHome t;
    // 250 bytes, with an "é" (two bytes) across the place where the first name is cut.
    const std::string name = std::string(240, 'n') + "\xC3\xA9" + "xxxx.txt";
    ASSERT_EQ(name.size(), 250u);
    Trash trash;
    for (const char* text : {"first", "second"}) {
        const std::string file = t.dir.writeFile("home/docs/" + name, text);
        ASSERT_TRUE(trash.trashItem(file)) << text;
        EXPECT_FALSE(exists(file));
    }
    const auto infos = namesIn(t.trash + "/info");
    ASSERT_EQ(infos.size(), 2u);
    std::set<std::string> contents;
    for (const auto& info : infos) {
        EXPECT_LE(info.size(), 255u);
        EXPECT_TRUE(QString::fromUtf8(info.c_str()).toUtf8().toStdString() == info) << info;
        EXPECT_EQ(strictDecoded(readTrashInfo(t.trash + "/info/" + info)["Path"]),
                  t.home + "/docs/" + name);
        const std::string inTrash = info.substr(0, info.size() - std::string(".trashinfo").size());
        EXPECT_TRUE(inTrash.ends_with(".txt")) << inTrash;
        contents.insert(readAll(t.trash + "/files/" + inTrash));
    }
    EXPECT_EQ(contents, (std::set<std::string>{"first", "second"}));
}

TEST(FreedesktopTrash, PathEscapesEveryByteButTheUnreservedOnes) {
    EXPECT_EQ(Trash::encodePath("/a b/c%2Fd\n"), "/a%20b/c%252Fd%0A");
    EXPECT_EQ(Trash::encodePath("/x~y_z-1.2"), "/x~y_z-1.2");
    EXPECT_EQ(Trash::encodePath("/\xC3\xA9"), "/%C3%A9");
    for (const std::string broken : {"%", "%2", "%zz", "a%G0"})
        EXPECT_FALSE(Trash::decodePath(broken)) << broken;
}

// A Trash that cannot take an information file moves nothing, and says so straight away.
TEST(FreedesktopTrash, ATrashThatCannotTakeTheInformationLeavesTheItem) {
    struct Case {
        const char* name;
        std::function<bool(TrashHome&, const std::string& outside)> breakTrash;
    };
    const std::vector<Case> cases = {
        {"info is a file",
         [](TrashHome& t, const std::string&) {
             t.dir.makeDir("home/.local/share/Trash/files");
             t.dir.writeFile("home/.local/share/Trash/info", "not a folder");
             return true;
         }},
        {"info is a link to a folder outside",
         [](TrashHome& t, const std::string& outside) {
             t.dir.makeDir("home/.local/share/Trash/files");
             t.dir.makeSymlink("home/.local/share/Trash/info", outside);
             return true;
         }},
        {"files is a link to a folder outside",
         [](TrashHome& t, const std::string& outside) {
             t.dir.makeDir("home/.local/share/Trash/info");
             t.dir.makeSymlink("home/.local/share/Trash/files", outside);
             return true;
         }},
        {"files is a file",
         [](TrashHome& t, const std::string&) {
             t.dir.makeDir("home/.local/share/Trash/info");
             t.dir.writeFile("home/.local/share/Trash/files", "not a folder");
             return true;
         }},
        {"the Trash is a link to a folder outside",
         [](TrashHome& t, const std::string& outside) {
             t.dir.makeDir(outside.substr(t.dir.path().size() + 1) + "/files");
             t.dir.makeDir(outside.substr(t.dir.path().size() + 1) + "/info");
             t.dir.makeDir("home/.local/share");
             t.dir.makeSymlink("home/.local/share/Trash", outside);
             return true;
         }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TrashHome t;
        const std::string outside = t.dir.makeDir("outside");
        const std::string file = t.dir.writeFile("home/notes/a.txt", "stay");
        ASSERT_TRUE(test.breakTrash(t, outside));
        const std::string before = snapshotTree(outside);
        EXPECT_FALSE(Trash().trashItem(file));
        EXPECT_EQ(readAll(file), "stay");
        EXPECT_EQ(snapshotTree(outside), before);
    }
}

TEST(FreedesktopTrash, AReadOnlyInformationFolderLeavesTheItem) {
    TrashHome t;
    const std::string info = t.dir.makeDir("home/.local/share/Trash/info");
    t.dir.makeDir("home/.local/share/Trash/files");
    const std::string file = t.dir.writeFile("home/notes/a.txt", "stay");
    {
        ImmutableMark mark(info);
        if (!mark.ok())
            GTEST_SKIP() << "this file system cannot mark folders immutable";
        EXPECT_FALSE(Trash().trashItem(file));
    }
    EXPECT_EQ(readAll(file), "stay");
    EXPECT_TRUE(namesIn(t.trash + "/files").empty());
    EXPECT_TRUE(namesIn(t.trash + "/info").empty());
}

TEST(FreedesktopTrash, AnItemBelowALinkIsNotReachedThroughIt) {
    TrashHome t;
    const std::string outside = t.dir.makeDir("outside");
    t.dir.writeFile("outside/victim", "outside");
    t.dir.makeSymlink("home/linked", outside);
    EXPECT_FALSE(Trash().trashItem(t.home + "/linked/victim"));
    EXPECT_EQ(readAll(outside + "/victim"), "outside");
    // The home folder itself may be a link: it is the home.
    const std::string realHome = t.dir.makeDir("data/ann");
    const std::string linkHome = t.dir.makeSymlink("ann", realHome);
    ScopedEnvironment homeVar("HOME", linkHome);
    ScopedEnvironment dataVar("XDG_DATA_HOME", linkHome + "/.local/share");
    const std::string file = t.dir.writeFile("data/ann/doc.txt", "mine");
    EXPECT_TRUE(Trash().trashItem(linkHome + "/doc.txt"));
    EXPECT_FALSE(exists(file));
    EXPECT_EQ(namesIn(realHome + "/.local/share/Trash/files"), std::vector<std::string>{"doc.txt"});
}

TEST(FreedesktopTrash, ADataHomeReachedThroughALinkHoldsTheTrash) {
    TrashHome t;
    const std::string real = t.dir.makeDir("home/dotfiles/share");
    t.dir.makeDir("home/.local");
    t.dir.makeSymlink("home/.local/share", real);
    const std::string file = t.dir.writeFile("home/notes/a.txt", "mine");
    EXPECT_TRUE(Trash().trashItem(file));
    EXPECT_EQ(namesIn(real + "/Trash/files"), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(namesIn(real + "/Trash/info"), std::vector<std::string>{"a.txt.trashinfo"});
}

TEST(FreedesktopTrash, AnItemOnAnotherVolumeGoesToThatVolumesTrash) {
    // A folder of the shared-memory volume, when it is another volume than the home's.
    char pattern[] = "/dev/shm/tolvane-trash-XXXXXX";
    struct stat shm, tmp;
    if (::stat("/dev/shm", &shm) != 0 || ::stat(::testing::TempDir().c_str(), &tmp) != 0 ||
        shm.st_dev == tmp.st_dev || !::mkdtemp(pattern))
        GTEST_SKIP() << "no second writable volume";
    const std::string volume = pattern;
    const std::string uid = std::to_string(::getuid());
    const std::string volumeTrash = "/dev/shm/.Trash-" + uid;
    const bool hadTrash = exists(volumeTrash);
    TrashHome t;
    const std::string file = volume + "/report.txt";
    std::ofstream(file) << "on the volume";
    const bool moved = Trash().trashItem(file);
    std::string inTrash;
    for (const auto& name : namesIn(volumeTrash + "/info")) {
        auto keys = readTrashInfo(volumeTrash + "/info/" + name);
        if (strictDecoded(keys["Path"]) == file)
            inTrash = name.substr(0, name.size() - std::string(".trashinfo").size());
    }
    const std::string contents = readAll(volumeTrash + "/files/" + inTrash);
    if (!inTrash.empty()) {
        ::unlink((volumeTrash + "/files/" + inTrash).c_str());
        ::unlink((volumeTrash + "/info/" + inTrash + ".trashinfo").c_str());
    }
    ::unlink(file.c_str());
    ::rmdir(volume.c_str());
    if (!hadTrash) {
        for (const char* part : {"/files", "/info", ""})
            ::rmdir((volumeTrash + part).c_str());
    }
    EXPECT_TRUE(moved);
    EXPECT_FALSE(inTrash.empty());
    EXPECT_EQ(contents, "on the volume");
    EXPECT_TRUE(namesIn(t.trash + "/files").empty());
}

// The window's delete with a Trash that cannot take anything: the items stay and the alert
// says so straight away.
TEST(FreedesktopTrash, TheUninstallerSaysAtOnceWhenTheTrashTakesNothing) {
    UninstallerFixture f;
    f.env.dir.makeDir("home/.local/share/Trash/files");
    f.env.dir.writeFile("home/.local/share/Trash/info", "not a folder");
    auto* c = f.openAndWait(f.bundle);
    ASSERT_NE(c, nullptr);
    f.env.modal.alerts.clear();
    c->deleteButton->click();
    ASSERT_EQ(f.env.modal.alerts.size(), 1u);
    EXPECT_EQ(f.env.modal.alerts[0].messageText, "Unsuccessful");
    for (const auto& path : {f.bundle, f.supportFolder, f.preferencesFile, f.cacheLink})
        EXPECT_TRUE(exists(path)) << path;
    EXPECT_TRUE(namesIn(f.trashFiles()).empty());
}

TEST(FreedesktopTrash, WithoutAHomeThereIsNoTrash) {
    testing_support::TempDir dir;
    const std::string file = dir.writeFile("loose/file", "stay");
    for (const char* home : {"/", ""}) {
        ScopedEnvironment homeVar("HOME", home);
        ScopedEnvironment dataVar("XDG_DATA_HOME", "");
        EXPECT_FALSE(Trash().trashItem(file)) << home;
        EXPECT_EQ(readAll(file), "stay");
    }
    EXPECT_FALSE(exists("/.local/share/Trash"));
}

// ---- Races: a child process exchanges a folder with a link to an outside folder, atomically
// and without pause, while the test moves items.

// Swaps <folder>/<name> and <folder>/<linkName>, the link made beforehand by the test; each
// round puts the real folder back in place.
class Swapper {
public:
    Swapper(const std::string& folder, std::string name, std::string linkName)
        : name_(name), link_(linkName), swaps_({{folder, std::move(name), std::move(linkName)}}) {}
    bool started() const { return swaps_.started(); }

    // Runs the operation with the swapping under way, then puts the real folder back in place.
    void round(const std::function<void()>& operation) {
        swaps_.round(operation);
        const int fd = swaps_.folderFd(0);
        struct stat st;
        if (::fstatat(fd, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            testing_support::exchangeNames(fd, name_.c_str(), link_.c_str());
    }

private:
    std::string name_, link_;
    testing_support::ExchangeLoop swaps_;
};

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::trunc) << text;
}

TEST(FreedesktopTrashRace, AParentSwappedForALinkNeverSendsAnOutsideFile) {
    TrashHome t;
    const std::string work = t.dir.makeDir("home/work");
    const std::string parent = t.dir.makeDir("home/work/parent");
    const std::string outside = t.dir.makeDir("outside");
    t.dir.makeSymlink("home/work/link-parent", outside);
    Trash trash;
    Swapper swapper(work, "parent", "link-parent");
    ASSERT_TRUE(swapper.started());
    constexpr int kRounds = 40;
    int moved = 0;
    for (int round = 0; round < kRounds; ++round) {
        writeFile(outside + "/victim", "outside");
        writeFile(parent + "/victim", "inside");
        swapper.round([&] { moved += trash.trashItem(work + "/parent/victim") ? 1 : 0; });
        ASSERT_EQ(readAll(outside + "/victim"), "outside") << "round " << round;
    }
    // Whatever reached the Trash is the item of the real folder, with its information.
    const auto files = namesIn(t.trash + "/files");
    EXPECT_EQ(files.size(), static_cast<std::size_t>(moved));
    for (const auto& name : files) {
        EXPECT_EQ(readAll(t.trash + "/files/" + name), "inside") << name;
        EXPECT_TRUE(exists(t.trash + "/info/" + name + ".trashinfo")) << name;
    }
}

TEST(FreedesktopTrashRace, TrashFoldersSwappedForLinksNeverTakeItemsOutside) {
    for (const char* swapped : {"files", "info"}) {
        SCOPED_TRACE(swapped);
        TrashHome t;
        const std::string notes = t.dir.makeDir("home/notes");
        t.dir.makeDir(std::string("home/.local/share/Trash/") + swapped);
        t.dir.makeDir("home/.local/share/Trash/files");
        t.dir.makeDir("home/.local/share/Trash/info");
        const std::string outside = t.dir.makeDir("outside");
        t.dir.makeSymlink(std::string("home/.local/share/Trash/link-") + swapped, outside);
        Trash trash;
        Swapper swapper(t.trash, swapped, std::string("link-") + swapped);
        ASSERT_TRUE(swapper.started());
        int moved = 0;
        for (int round = 0; round < 40; ++round) {
            const std::string file = notes + "/item" + std::to_string(round);
            writeFile(file, "mine");
            bool ok = false;
            swapper.round([&] { ok = trash.trashItem(file); });
            moved += ok ? 1 : 0;
            ASSERT_TRUE(namesIn(outside).empty()) << "round " << round;
            EXPECT_NE(ok, exists(file)) << "round " << round;
        }
        // Every item that moved can be put back: it has its information beside it.
        const auto files = namesIn(t.trash + "/files");
        EXPECT_EQ(files.size(), static_cast<std::size_t>(moved));
        for (const auto& name : files) {
            auto keys = readTrashInfo(t.trash + "/info/" + name + ".trashinfo");
            EXPECT_EQ(strictDecoded(keys["Path"]), notes + "/" + name);
        }
    }
}

} // namespace
