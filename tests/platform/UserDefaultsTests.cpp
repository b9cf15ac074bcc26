#include "platform/UserDefaults.h"
#include "platform/testing/FixedUserDatabase.h"
#include "platform/testing/ManualTimers.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <tuple>
#include <unistd.h>

using platform::Bytes;
using platform::Date;
using platform::PlistArray;
using platform::PlistDictionary;
using platform::PlistValue;
using platform::UserDefaults;
using testing_support::ScopedEnvironment;
using testing_support::TempDir;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Limits the size of files this process may write, so a write fails with EFBIG (even as root).
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

const PlistValue kStoredDate(Date{1767225600.5});

struct StoredKind {
    const char* name;
    PlistValue value;
    bool isBoolTrue, isString, isData, isDate;
};

const std::vector<StoredKind>& storedKinds() {
    static const std::vector<StoredKind> kinds{
        {"bool true", PlistValue(true), true, false, false, false},
        {"bool false", PlistValue(false), false, false, false, false},
        {"string", PlistValue("Red Color"), false, true, false, false},
        {"data", PlistValue(Bytes{1, 2, 3}), false, false, true, false},
        {"date", kStoredDate, false, false, false, true},
        {"integer", PlistValue(std::uint64_t{1}), false, false, false, false},
        {"real", PlistValue(1.0), false, false, false, false},
        {"array", PlistValue(PlistArray{PlistValue(true)}), false, false, false, false},
        {"dictionary", PlistValue(PlistDictionary{{"a", PlistValue("b")}}), false, false, false,
         false},
    };
    return kinds;
}

} // namespace

class UserDefaultsTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir / "config/com.drevalo.Tolvane.plist";
};

// Each typed read answers only for its own type; anything else reads as false / absent.
TEST_F(UserDefaultsTest, TypedReadsAnswerOnlyForTheirType) {
    for (bool restarted : {false, true}) {
        UserDefaults writer(path);
        for (const auto& kind : storedKinds())
            writer.setObject(kind.value, kind.name);
        UserDefaults fresh(path);
        UserDefaults& store = restarted ? fresh : writer;
        for (const auto& kind : storedKinds()) {
            SCOPED_TRACE(std::string(kind.name) + (restarted ? " after restart" : ""));
            EXPECT_EQ(store.boolForKey(kind.name), kind.isBoolTrue);
            EXPECT_EQ(store.stringForKey(kind.name).has_value(), kind.isString);
            EXPECT_EQ(store.dataForKey(kind.name).has_value(), kind.isData);
            EXPECT_EQ(store.dateForKey(kind.name).has_value(), kind.isDate);
            auto object = store.objectForKey(kind.name);
            ASSERT_TRUE(object);
            EXPECT_TRUE(*object == kind.value);
        }
        EXPECT_FALSE(store.boolForKey("Missing"));
        EXPECT_FALSE(store.stringForKey("Missing"));
        EXPECT_FALSE(store.dataForKey("Missing"));
        EXPECT_FALSE(store.dateForKey("Missing"));
        EXPECT_FALSE(store.objectForKey("Missing"));
    }
}

TEST_F(UserDefaultsTest, ValuesSurviveARestartAndOverwriteInPlace) {
    {
        UserDefaults store(path);
        store.setBool(true, "FocusModeEnabled");
        store.setObject(PlistValue("Red Color"), "SelectedHighlightColor");
        store.setObject(PlistValue("Blue Color"), "SelectedHighlightColor");
        store.setObject(PlistValue(Bytes{9, 8, 7}), "ClipboardContent");
        store.setObject(kStoredDate, "ReviewPromptNextDate");
        EXPECT_TRUE(store.lastWriteSucceeded());
    }
    UserDefaults store(path);
    EXPECT_TRUE(store.boolForKey("FocusModeEnabled"));
    EXPECT_EQ(store.stringForKey("SelectedHighlightColor"), "Blue Color");
    EXPECT_EQ(store.dataForKey("ClipboardContent"), (Bytes{9, 8, 7}));
    EXPECT_EQ(store.dateForKey("ReviewPromptNextDate"), *kStoredDate.asDate());
    // Writing false keeps the key: nothing is ever removed.
    store.setBool(false, "FocusModeEnabled");
    UserDefaults again(path);
    ASSERT_TRUE(again.objectForKey("FocusModeEnabled"));
    EXPECT_FALSE(again.boolForKey("FocusModeEnabled"));
}

TEST_F(UserDefaultsTest, MissingFileIsAnEmptyStoreAndTheFirstSetCreatesPrivateFolders) {
    const std::string deep = dir / "a/b/com.drevalo.Tolvane.plist";
    UserDefaults store(deep);
    EXPECT_FALSE(store.objectForKey("FocusModeEnabled"));
    EXPECT_FALSE(exists(dir / "a")); // reading creates nothing
    store.setBool(true, "FocusModeEnabled");
    EXPECT_TRUE(store.lastWriteSucceeded());
    EXPECT_EQ(modeOf(dir / "a"), 0700u);
    EXPECT_EQ(modeOf(dir / "a/b"), 0700u);
    EXPECT_EQ(modeOf(deep), 0600u);
    EXPECT_EQ(entriesOf(dir / "a/b"), std::vector<std::string>{"com.drevalo.Tolvane.plist"});
    // The file is a binary property list with a dictionary at its root.
    EXPECT_EQ(readAll(deep).rfind("bplist00", 0), 0u);
    auto root = platform::plist::readFile(deep);
    ASSERT_TRUE(root && root->asDictionary());
}

struct CorruptCase {
    const char* name;
    std::string contents;
};

// A file that is not a dictionary property list is kept aside byte for byte, the store starts
// empty, and the next set writes a good file.
TEST_F(UserDefaultsTest, CorruptFileIsKeptAsideAndTheStoreStartsEmpty) {
    const Bytes good = *platform::plist::encodeBinary(
        PlistValue(PlistDictionary{{"FocusModeEnabled", PlistValue(true)}}));
    const std::string goodText(good.begin(), good.end());
    const auto xmlArray = *platform::plist::encodeXml(PlistValue(PlistArray{PlistValue(true)}));
    const auto binaryString = *platform::plist::encodeBinary(PlistValue("FocusModeEnabled"));
    const std::vector<CorruptCase> cases{
        {"garbage", "this is not a property list\n"},
        {"empty file", ""},
        {"truncated", goodText.substr(0, goodText.size() / 2)},
        {"array at the root", xmlArray},
        {"string at the root", std::string(binaryString.begin(), binaryString.end())},
        {"binary zeros", std::string(300, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const std::string file = folder / "com.drevalo.Tolvane.plist";
        folder.writeFile("com.drevalo.Tolvane.plist", c.contents);
        const std::time_t before = std::time(nullptr);
        UserDefaults store(file);
        const std::time_t after = std::time(nullptr);
        EXPECT_FALSE(store.objectForKey("FocusModeEnabled"));
        EXPECT_FALSE(exists(file));
        auto names = entriesOf(folder.path());
        ASSERT_EQ(names.size(), 1u);
        const std::string prefix = "com.drevalo.Tolvane.plist.corrupt-";
        ASSERT_EQ(names[0].rfind(prefix, 0), 0u) << names[0];
        const long stamp = std::atol(names[0].c_str() + prefix.size());
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, after);
        EXPECT_EQ(readAll(folder / names[0]), c.contents);

        store.setBool(true, "TintScreenEnabled");
        EXPECT_TRUE(store.lastWriteSucceeded());
        EXPECT_TRUE(UserDefaults(file).boolForKey("TintScreenEnabled"));
    }
}

TEST_F(UserDefaultsTest, SecondCorruptionInTheSameSecondDoesNotOverwriteTheFirst) {
    const std::string file = dir.writeFile("com.drevalo.Tolvane.plist", "first");
    UserDefaults{file};
    dir.writeFile("com.drevalo.Tolvane.plist", "second");
    UserDefaults{file};
    auto names = entriesOf(dir.path());
    ASSERT_EQ(names.size(), 2u);
    std::vector<std::string> kept{readAll(dir / names[0]), readAll(dir / names[1])};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first", "second"}));
}

TEST_F(UserDefaultsTest, FailedWriteKeepsTheValueInMemoryAndTheOldFileIntact) {
    UserDefaults store(path);
    store.setObject(PlistValue("Red Color"), "SelectedDimColor");
    ASSERT_TRUE(store.lastWriteSucceeded());
    const std::string before = readAll(path);
    const Bytes large(64 * 1024, 0xAB);
    {
        ScopedFileSizeLimit limit(4096);
        store.setObject(PlistValue(large), "ClipboardContent");
        EXPECT_FALSE(store.lastWriteSucceeded());
    }
    EXPECT_EQ(store.dataForKey("ClipboardContent"), large);
    EXPECT_EQ(readAll(path), before);
    // No half-written temporary is left next to the store.
    EXPECT_EQ(entriesOf(dir / "config"), std::vector<std::string>{"com.drevalo.Tolvane.plist"});
    EXPECT_FALSE(UserDefaults(path).dataForKey("ClipboardContent"));

    // The next successful write carries the value that could not be written before.
    store.setBool(true, "ClipboardEnabled");
    EXPECT_TRUE(store.lastWriteSucceeded());
    EXPECT_EQ(UserDefaults(path).dataForKey("ClipboardContent"), large);
}

TEST_F(UserDefaultsTest, UnreachableFolderFailsTheWriteWithoutTouchingAnything) {
    const std::string blocker = dir.writeFile("blocker", "a file, not a folder");
    UserDefaults store(blocker + "/sub/com.drevalo.Tolvane.plist");
    store.setBool(true, "FocusModeEnabled");
    EXPECT_FALSE(store.lastWriteSucceeded());
    EXPECT_TRUE(store.boolForKey("FocusModeEnabled"));
    EXPECT_EQ(readAll(blocker), "a file, not a folder");

    UserDefaults nowhere("");
    nowhere.setBool(true, "FocusModeEnabled");
    EXPECT_FALSE(nowhere.lastWriteSucceeded());
    EXPECT_TRUE(nowhere.boolForKey("FocusModeEnabled"));
}

TEST_F(UserDefaultsTest, LeftoverTemporariesOfADeadWriterAreRemoved) {
    UserDefaults(path).setBool(true, "FocusModeEnabled");
    const std::string folder = dir / "config";
    const std::string stale = dir.writeFile("config/com.drevalo.Tolvane.plist.tmp-AbC123", "old");
    const std::string fresh = dir.writeFile("config/com.drevalo.Tolvane.plist.tmp-XyZ789", "new");
    const std::string foreign = dir.writeFile("config/other.plist.tmp-AbC123", "not ours");
    const std::string link = dir.makeSymlink("config/com.drevalo.Tolvane.plist.tmp-LnK000", stale);
    const timeval hourAgo[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    for (const auto& p : {stale, foreign})
        utimes(p.c_str(), hourAgo);
    lutimes(link.c_str(), hourAgo);

    UserDefaults store(path);
    EXPECT_TRUE(store.boolForKey("FocusModeEnabled"));
    EXPECT_FALSE(exists(stale));
    EXPECT_TRUE(exists(fresh)); // may belong to a writer that is still running
    EXPECT_TRUE(exists(foreign));
    EXPECT_TRUE(exists(link));
}

// The identity of the file now at the path: a write puts a new file there.
std::optional<std::pair<ino_t, std::string>> fileAt(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return std::make_pair(st.st_ino, readAll(path));
}

// Lazy writes: reads see a set at once; the file gets the sets of one turn in one write on the
// next turn, and the sets of a quiet time in one write at its end; synchronize and destruction
// write what is pending.
TEST_F(UserDefaultsTest, LazyWritesGatherSetsAndNeverLoseOne) {
    auto queue = std::make_shared<platform::testing::ManualMainQueue>();
    auto run = [&](std::size_t tasks) {
        for (std::size_t i = 0; i < tasks && !queue->pending.empty(); ++i) {
            auto task = std::move(queue->pending.front());
            queue->pending.erase(queue->pending.begin());
            task.work();
        }
    };
    auto stored = [&](const char* key) {
        return UserDefaults(path).boolForKey(key);
    };
    {
        UserDefaults store(path);
        store.writeLazily(queue, 5.0);
        store.setBool(true, "FocusModeEnabled");
        store.setBool(true, "TintScreenEnabled");
        EXPECT_TRUE(store.boolForKey("FocusModeEnabled")) << "a set is seen at once";
        EXPECT_FALSE(exists(path));
        ASSERT_EQ(queue->pending.size(), 2u) << "one write for the turn, one end of quiet time";
        EXPECT_EQ(queue->pending[0].delay, 0.0);
        EXPECT_EQ(queue->pending[1].delay, 5.0);
        run(1);
        EXPECT_TRUE(stored("FocusModeEnabled") && stored("TintScreenEnabled"));
        const auto first = fileAt(path);

        // Within the quiet time: nothing written until it ends, then both sets at once.
        store.setBool(true, "ClipboardEnabled");
        store.setBool(true, "HideDesktopIconsEnabled");
        EXPECT_EQ(queue->pending.size(), 1u);
        EXPECT_EQ(fileAt(path), first);
        EXPECT_TRUE(store.hasPendingWrites());
        run(1);
        EXPECT_TRUE(stored("ClipboardEnabled") && stored("HideDesktopIconsEnabled"));
        EXPECT_FALSE(store.hasPendingWrites());
        // A quiet time with no set ends the lazy round: the next set is written next turn.
        ASSERT_EQ(queue->pending.size(), 1u);
        run(1);
        EXPECT_TRUE(queue->pending.empty());

        store.setBool(false, "ClipboardEnabled");
        EXPECT_TRUE(store.synchronize());
        EXPECT_FALSE(stored("ClipboardEnabled")) << "synchronize writes at once";
        store.setBool(false, "FocusModeEnabled");
    }
    EXPECT_FALSE(stored("FocusModeEnabled")) << "destruction writes what is pending";
    // Work queued by a store that is gone does nothing.
    EXPECT_NO_FATAL_FAILURE(queue->runPending());
}

// The main queue on a clock of the test's own: work runs when the clock passes its time, in
// the order of those times.
class SimulatedQueue : public platform::MainQueue {
public:
    void async(std::function<void()> work) override { asyncAfter(0, std::move(work)); }
    void asyncAfter(double seconds, std::function<void()> work) override {
        tasks_.push_back({now_ + seconds, order_++, std::move(work)});
    }
    // Moves the clock to `time`, running what comes due on the way.
    void runUntil(double time) {
        while (true) {
            auto next = std::min_element(tasks_.begin(), tasks_.end(), [](auto& a, auto& b) {
                return std::tie(a.due, a.order) < std::tie(b.due, b.order);
            });
            if (next == tasks_.end() || next->due > time)
                break;
            auto work = std::move(next->work);
            now_ = next->due;
            tasks_.erase(next);
            work();
        }
        now_ = time;
    }

private:
    struct Task {
        double due;
        unsigned order;
        std::function<void()> work;
    };
    std::vector<Task> tasks_;
    double now_ = 0;
    unsigned order_ = 0;
};

// A key gathered longer, set every second (a copy a second): written when the first set comes,
// then once per gathering time. Any other set is written at its own turn and takes the gathered
// one along; clearing through synchronize and the store's end write at once; nothing is lost.
TEST_F(UserDefaultsTest, AKeyGatheredLongerIsWrittenOncePerItsTimeAndNeverLost) {
    auto queue = std::make_shared<SimulatedQueue>();
    auto storedHistory = [&] {
        return UserDefaults(path).stringForKey("ClipboardContent").value_or("");
    };
    std::vector<int> writtenAt; // the seconds at which the file changed
    {
        UserDefaults store(path);
        store.writeLazily(queue, 5.0);
        store.gatherLonger({"ClipboardContent"}, 15.0);
        std::optional<std::pair<ino_t, std::string>> last;
        for (int second = 0; second < 40; ++second) {
            queue->runUntil(second);
            store.setObject(PlistValue("copy " + std::to_string(second)), "ClipboardContent");
            if (second == 20)
                store.setBool(true, "FocusModeEnabled");
            queue->runUntil(second + 0.5);
            if (auto now = fileAt(path); now != last) {
                writtenAt.push_back(second);
                last = now;
            }
            if (second == 20) {
                EXPECT_TRUE(UserDefaults(path).boolForKey("FocusModeEnabled"))
                    << "another key waited for the gathered one";
                EXPECT_EQ(storedHistory(), "copy 20") << "the gathered set was not taken along";
            }
        }
        EXPECT_EQ(writtenAt, (std::vector<int>{0, 15, 20, 35}));
        EXPECT_EQ(storedHistory(), "copy 34") << "written as the gathering time ended";
        // The last copies reach the file at the end of the gathering time.
        queue->runUntil(70);
        EXPECT_EQ(storedHistory(), "copy 39");

        // A lone set after a quiet stretch goes out at its turn.
        store.setObject(PlistValue("alone"), "ClipboardContent");
        queue->runUntil(70.5);
        EXPECT_EQ(storedHistory(), "alone");
        store.setObject(PlistValue("cleared"), "ClipboardContent");
        EXPECT_TRUE(store.synchronize());
        EXPECT_EQ(storedHistory(), "cleared");
        store.setObject(PlistValue("at the end"), "ClipboardContent");
    }
    EXPECT_EQ(storedHistory(), "at the end") << "destruction writes what is pending";
    EXPECT_NO_FATAL_FAILURE(queue->runUntil(120));

    // A store that writes at once writes every set, gathered or not.
    UserDefaults prompt(path);
    prompt.gatherLonger({"ClipboardContent"}, 15.0);
    prompt.setObject(PlistValue("now"), "ClipboardContent");
    EXPECT_EQ(storedHistory(), "now");
}

TEST_F(UserDefaultsTest, AWriteThatChangesNoByteIsNotMadeUnlessTheFileChanged) {
    UserDefaults store(path);
    store.setObject(PlistValue("Red Color"), "SelectedDimColor");
    const auto written = fileAt(path);
    ASSERT_TRUE(written);
    store.setObject(PlistValue("Red Color"), "SelectedDimColor");
    EXPECT_EQ(fileAt(path), written) << "the same bytes were written again";

    // A file replaced or removed by someone else is written again.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    store.setObject(PlistValue("Red Color"), "SelectedDimColor");
    EXPECT_EQ(UserDefaults(path).stringForKey("SelectedDimColor"), "Red Color");
    dir.writeFile("config/com.drevalo.Tolvane.plist.new", "not a property list");
    ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
    store.setObject(PlistValue("Red Color"), "SelectedDimColor");
    EXPECT_EQ(UserDefaults(path).stringForKey("SelectedDimColor"), "Red Color");
}

struct PathCase {
    const char* name;
    const char* xdgConfigHome;
    const char* home;
    std::string expected;
};

TEST(UserDefaultsPath, FollowsXdgConfigHomeThenHome) {
    const std::vector<PathCase> cases{
        {"xdg set", "/x/conf", "/home/u", "/x/conf/com.drevalo.Tolvane.plist"},
        {"xdg relative is ignored", "conf", "/home/u", "/home/u/.config/com.drevalo.Tolvane.plist"},
        {"xdg empty is ignored", "", "/home/u", "/home/u/.config/com.drevalo.Tolvane.plist"},
        {"xdg unset", nullptr, "/home/u", "/home/u/.config/com.drevalo.Tolvane.plist"},
        {"home with a trailing slash", nullptr, "/home/u/",
         "/home/u/.config/com.drevalo.Tolvane.plist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
        ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(UserDefaults::defaultFilePath(platform::testing::FixedUserDatabase("/db/u")),
                  c.expected);
    }
}

struct DatabaseCase {
    const char* name;
    const char* home;
    std::optional<std::string> databaseHome;
    std::string expected;
};

// Without a usable HOME the user database's home folder is used, never a relative path.
TEST(UserDefaultsPath, FallsBackToTheUserDatabase) {
    const std::vector<DatabaseCase> cases{
        {"relative HOME", "relative", "/db/u", "/db/u/.config/com.drevalo.Tolvane.plist"},
        {"no HOME", nullptr, "/db/u/", "/db/u/.config/com.drevalo.Tolvane.plist"},
        {"no record", "relative", std::nullopt, ""},
        {"relative record", nullptr, "db/u", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment xdg("XDG_CONFIG_HOME", nullptr);
        ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(
            UserDefaults::defaultFilePath(platform::testing::FixedUserDatabase(c.databaseHome)),
            c.expected);
    }
}
