#include "support/FileTestHelpers.h"
#include "support/TestPlatform.h"
#include "platform/UserDefaults.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

using platform::PlistValue;
using platform::UserDefaults;
using testing_support::TempDir;

namespace {

struct Obstacle {
    const char* name;
    int cause;
    // Puts the obstacle in the way of writing `file` in `folder`; returns a clean-up.
    std::function<std::function<void()>(const TempDir& dir, const std::string& folder)> place;
};

// Every way the settings file may not be written is heard once per cause, the values stay in
// memory, and the store tells again after a good write once it fails anew.
TEST(SaveFailure, EachCauseIsReportedOnceWithItsReasonAndPath) {
    const std::vector<Obstacle> obstacles{
        {"the folder's place is taken by a file", ENOTDIR,
         [](const TempDir& dir, const std::string& folder) -> std::function<void()> {
             ::unlink((folder + "/com.drevalo.Tolvane.plist").c_str());
             ::rmdir(folder.c_str());
             dir.writeFile("config", "a file where the folder belongs");
             return [folder] {
                 ::unlink(folder.c_str());
                 ::mkdir(folder.c_str(), 0700);
             };
         }},
        {"a read-only folder", EACCES,
         [](const TempDir&, const std::string& folder) -> std::function<void()> {
             ::chmod(folder.c_str(), 0500);
             // Root overrides permissions: drop that power while the obstacle stands.
             auto permissions = std::make_shared<PermissionsApply>();
             return [folder, permissions]() mutable {
                 permissions.reset();
                 ::chmod(folder.c_str(), 0700);
             };
         }},
        {"files may not grow", EFBIG,
         [](const TempDir&, const std::string&) -> std::function<void()> {
             rlimit old{};
             ::getrlimit(RLIMIT_FSIZE, &old);
             auto handler = std::signal(SIGXFSZ, SIG_IGN);
             rlimit tiny = old;
             tiny.rlim_cur = 8;
             ::setrlimit(RLIMIT_FSIZE, &tiny);
             return [old, handler] {
                 ::setrlimit(RLIMIT_FSIZE, &old);
                 std::signal(SIGXFSZ, handler);
             };
         }},
    };
    for (const auto& obstacle : obstacles) {
        SCOPED_TRACE(obstacle.name);
        TempDir dir;
        const std::string folder = dir.makeDir("config");
        const std::string file = folder + "/com.drevalo.Tolvane.plist";
        UserDefaults store(file);
        std::vector<UserDefaults::SaveFailure> heard;
        store.setSaveFailureObserver([&](const auto& failure) { heard.push_back(failure); });
        store.setBool(true, "FocusModeEnabled");
        ASSERT_TRUE(store.lastWriteSucceeded());

        auto cleanUp = obstacle.place(dir, folder);
        store.setBool(false, "FocusModeEnabled");
        store.setObject(PlistValue("Red Color"), "SelectedHighlightColor");
        store.setBool(true, "TintScreenEnabled");
        const bool failed = !store.lastWriteSucceeded();
        cleanUp();
        ASSERT_TRUE(failed);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].cause, obstacle.cause);
        EXPECT_EQ(heard[0].reason, std::strerror(obstacle.cause));
        EXPECT_EQ(heard[0].path, file);
        // The program went on with the values it was given.
        EXPECT_FALSE(store.boolForKey("FocusModeEnabled"));
        EXPECT_EQ(store.stringForKey("SelectedHighlightColor"), "Red Color");

        // Once a write goes through, everything is on the disk, and a new failure is heard.
        store.setBool(true, "HideDesktopIconsEnabled");
        EXPECT_TRUE(store.lastWriteSucceeded());
        EXPECT_EQ(UserDefaults(file).stringForKey("SelectedHighlightColor"), "Red Color");
        cleanUp = obstacle.place(dir, folder);
        store.setBool(false, "HideDesktopIconsEnabled");
        cleanUp();
        EXPECT_EQ(heard.size(), 2u);
    }
}

TEST(SaveFailure, SettingsTooLargeToStoreAreHeardToo) {
    TempDir dir;
    UserDefaults store(dir / "com.drevalo.Tolvane.plist");
    std::vector<UserDefaults::SaveFailure> heard;
    store.setSaveFailureObserver([&](const auto& failure) { heard.push_back(failure); });
    PlistValue deep(true);
    for (std::size_t i = 0; i <= platform::plist::kMaxDepth; ++i)
        deep = PlistValue(platform::PlistArray{deep});
    store.setObject(deep, "ClipboardContent");
    store.setObject(deep, "ClipboardContent");
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].cause, 0);
    EXPECT_FALSE(heard[0].reason.empty());
}

} // namespace
