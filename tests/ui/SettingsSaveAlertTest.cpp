#include "app/AppDelegate.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// A settings file that cannot be written is told to the user once, in an alert that names
// the reason and the file, and the program goes on.
TEST(SettingsSaveAlert, AFailedSaveShowsOneAlertWithTheReasonAndThePath) {
    auto t = testing_support::makeTestPlatform();
    t.modal.answerNext({1000, true}); // the welcome alert: do not show again
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    const std::size_t before = t.modal.alerts.size();

    // The config folder's place is taken by a file: nothing can be written there.
    const std::string folder = t.dir / "config";
    ASSERT_EQ(::unlink(t.preferencesFile().c_str()), 0);
    ASSERT_EQ(::rmdir(folder.c_str()), 0);
    t.dir.writeFile("config", "not a folder");
    for (bool on : {true, false, true})
        t.platform->defaults->setBool(on, "TintScreenEnabled");

    ASSERT_EQ(t.modal.alerts.size(), before + 1);
    const auto& alert = t.modal.alerts.back();
    EXPECT_EQ(alert.messageText, "Tolvane could not save its settings");
    EXPECT_NE(alert.informativeText.find(std::strerror(ENOTDIR)), std::string::npos);
    EXPECT_NE(alert.informativeText.find(t.preferencesFile()), std::string::npos);
    EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(t.platform->defaults->boolForKey("TintScreenEnabled"));
}

} // namespace
