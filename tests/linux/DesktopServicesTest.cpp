#include "LinuxTestSupport.h"

#include "platform/Platform.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/PosixUserDatabase.h"
#include "platform/linux/SystemClock.h"
#include "support/TempDir.h"

#include <QDBusConnection>
#include <QDesktopServices>

#include <gtest/gtest.h>

#include <ctime>
#include <pwd.h>
#include <unistd.h>

using platform::Url;
using platform::linuxbackend::LinuxWorkspace;

namespace {

class DesktopServicesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { linux_tests::PrivateBus::address(); }
    void SetUp() override {
        for (const char* scheme : {"file", "https"})
            QDesktopServices::setUrlHandler(scheme, &opened, "openUrl");
    }
    void TearDown() override {
        for (const char* scheme : {"file", "https"})
            QDesktopServices::unsetUrlHandler(scheme);
        QDBusConnection::disconnectFromBus("filemanager");
    }

    linux_tests::SignalRecorder opened;
};

} // namespace

TEST_F(DesktopServicesTest, OpenURLHandsValidAddressesToTheDesktop) {
    LinuxWorkspace workspace;
    EXPECT_TRUE(workspace.openURL("https://example.com/help?x=1"));
    EXPECT_FALSE(workspace.openURL("no address"));
    EXPECT_FALSE(workspace.openURL(""));
    EXPECT_EQ(opened.openedUrls, std::vector<std::string>{"https://example.com/help?x=1"});
}

TEST_F(DesktopServicesTest, RevealingFilesAsksTheFileManagerToShowThem) {
    linux_tests::FakeFileManager fileManager;
    ASSERT_TRUE(fileManager.publish());

    LinuxWorkspace workspace;
    workspace.activateFileViewerSelectingURLs({Url::fileURLWithPath("/tmp/Some Folder/a b.txt"),
                                               Url::fileURLWithPath("/tmp/x.app", true)});
    ASSERT_TRUE(linux_tests::waitUntil([&] { return !fileManager.shownItems.empty(); }));
    EXPECT_EQ(fileManager.shownItems.front(),
              (QStringList{"file:///tmp/Some%20Folder/a%20b.txt", "file:///tmp/x.app"}));
    linux_tests::waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(opened.openedUrls.empty()) << "no fallback when the file manager answered";
}

TEST_F(DesktopServicesTest, WithoutAFileManagerTheParentFoldersOpen) {
    LinuxWorkspace workspace;
    workspace.activateFileViewerSelectingURLs({Url::fileURLWithPath("/tmp/one/a.txt"),
                                               Url::fileURLWithPath("/tmp/one/b.txt"),
                                               Url::fileURLWithPath("/tmp/two")});
    ASSERT_TRUE(linux_tests::waitUntil([&] { return opened.openedUrls.size() >= 2; }));
    EXPECT_EQ(opened.openedUrls, (std::vector<std::string>{"file:///tmp/one", "file:///tmp"}));
}

TEST_F(DesktopServicesTest, FullPathForApplicationLooksInTheApplicationsFolder) {
    testing_support::TempDir dir;
    const std::string apps = dir.makeDir("Applications");
    dir.makeDir("Applications/Paint Pro.app");
    dir.makeDir("Applications/Tool");
    const std::string elsewhere = dir.makeDir("Elsewhere.app");
    auto installed = std::make_shared<platform::Platform>();
    installed->locations.applicationsFolder = apps;
    platform::Platform::install(installed);

    struct Case {
        std::string name;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"Paint Pro", apps + "/Paint Pro.app"},
        {"Paint Pro.app", apps + "/Paint Pro.app"},
        {"Tool", apps + "/Tool"},
        {"Missing", std::nullopt},
        {elsewhere, elsewhere},
        {dir / "Gone.app", std::nullopt},
        {"", std::nullopt},
    };
    LinuxWorkspace workspace;
    for (const Case& c : cases)
        EXPECT_EQ(workspace.fullPathForApplication(c.name), c.expected) << c.name;
    platform::Platform::install(nullptr);
}

TEST(PosixUserDatabaseTest, HomeOfTheRealUserOrNoneWithoutARecord) {
    const passwd* record = getpwuid(getuid());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(platform::linuxbackend::PosixUserDatabase().homeDirectoryOfCurrentUser(),
              std::string(record->pw_dir));

    if (getuid() != 0)
        GTEST_SKIP() << "taking a user id without a record needs root";
    auto child = linux_tests::startHelper("home", {{"TOLVANE_HELPER_UID", "54322"}});
    EXPECT_EQ(child.waitForExit(), 0) << "a user without a record has no home";
}

TEST(SystemClockTest, NowIsTheWallClock) {
    const double before = static_cast<double>(std::time(nullptr));
    const double now = platform::linuxbackend::SystemClock().now().timeIntervalSince1970;
    EXPECT_GE(now, before);
    EXPECT_LT(now, before + 5);
}
