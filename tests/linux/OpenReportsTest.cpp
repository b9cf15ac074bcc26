// The desktop's answer to opening an address or revealing a file reaches the caller: the real
// xdg-open decides, with or without a browser to hand the address to.

#include "LinuxTestSupport.h"

#include "platform/linux/LinuxWorkspace.h"
#include "support/ScopedEnvironment.h"

#include <QDBusConnection>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using platform::Url;
using platform::linuxbackend::LinuxWorkspace;
using testing_support::ScopedEnvironment;

namespace {

class OpenReports : public ::testing::Test {
protected:
    static void SetUpTestSuite() { linux_tests::PrivateBus::address(); }
    void SetUp() override {
        if (QStandardPaths::findExecutable("xdg-open").isEmpty())
            GTEST_SKIP() << "needs xdg-open (xdg-utils)";
    }
    void TearDown() override { QDBusConnection::disconnectFromBus("filemanager"); }

    // What the workspace told, once it told.
    template <typename Ask> std::optional<bool> answer(Ask ask) {
        std::optional<bool> told;
        int times = 0;
        ask([&](bool shown) {
            told = shown;
            ++times;
        });
        linux_tests::waitUntil([&] { return told.has_value(); }, std::chrono::seconds(10));
        linux_tests::waitUntil([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_LE(times, 1) << "told more than once";
        return told;
    }
};

TEST_F(OpenReports, AnAddressIsOpenedOnlyWhenABrowserTookIt) {
    struct Case {
        const char* name;
        const char* browser; // the BROWSER the desktop names, if any
        std::string address;
        bool shown;
    };
    const Case cases[] = {
        {"no browser on the desktop", nullptr, "https://www.drevalo.com/", false},
        {"a browser that takes it", "/bin/true", "https://www.drevalo.com/", true},
        {"a browser that refuses it", "/bin/false", "https://www.drevalo.com/", false},
        {"not an address", "/bin/true", "no address", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment browser("BROWSER", c.browser);
        ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", nullptr);
        LinuxWorkspace workspace;
        const auto told = answer([&](auto shown) { workspace.openURLThen(c.address, shown); });
        ASSERT_TRUE(told.has_value()) << "never told";
        EXPECT_EQ(*told, c.shown);
    }
}

TEST_F(OpenReports, RevealingTellsWhetherAFileManagerOrTheFolderOpened) {
    ScopedEnvironment browser("BROWSER", nullptr);
    ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", nullptr);
    const std::vector<Url> files{Url::fileURLWithPath("/tmp/one/a.txt")};
    {
        SCOPED_TRACE("nothing shows files or folders");
        LinuxWorkspace workspace;
        const auto told = answer(
            [&](auto shown) { workspace.activateFileViewerSelectingURLsThen(files, shown); });
        ASSERT_TRUE(told.has_value());
        EXPECT_FALSE(*told);
    }
    {
        SCOPED_TRACE("a file manager on the bus");
        linux_tests::FakeFileManager fileManager;
        ASSERT_TRUE(fileManager.publish());
        LinuxWorkspace workspace;
        const auto told = answer(
            [&](auto shown) { workspace.activateFileViewerSelectingURLsThen(files, shown); });
        ASSERT_TRUE(told.has_value());
        EXPECT_TRUE(*told);
        EXPECT_EQ(fileManager.shownItems.size(), 1u);
        fileManager.withdraw();
    }
}

TEST_F(OpenReports, APreviewWithoutAPreviewerIsNotShown) {
    LinuxWorkspace workspace;
    const auto told = answer([&](auto shown) { workspace.showPreviewThen("/tmp/a.txt", shown); });
    ASSERT_TRUE(told.has_value());
    EXPECT_FALSE(*told);
}

} // namespace
