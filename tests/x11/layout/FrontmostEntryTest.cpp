#include "x11/support/X11Support.h"

#include "platform/Platform.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/x11/X11Desktop.h"
#include "support/FreedesktopRoot.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

class LayoutFrontmost : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fx::haveDisplay())
            GTEST_SKIP() << "no X server";
    }
    void TearDown() override { platform::Platform::install(nullptr); }
};

// The application of the active window is the entry that starts its program, else the entry
// whose StartupWMClass is the window's class.
TEST_F(LayoutFrontmost, ActiveWindowIsMatchedToItsEntry) {
    testing_support::TempDir dir;
    const std::string root = fs::canonical(dir.path()).string();
    const std::string home = root + "/home";
    testing_support::installFreedesktopRoot(root);
    const std::string board =
        dir.writeFile("system/usr/share/applications/org.example.Board.desktop",
                      "[Desktop Entry]\nType=Application\nName=Board\n"
                      "Exec=/usr/bin/board %U\nStartupWMClass=TolvaneBoard\n");
    dir.makeDir("home/.local/share/applications");

    platform::linuxbackend::LinuxWorkspace workspace;
    auto desktop = std::make_shared<platform::x11::X11Desktop>();
    ASSERT_TRUE(desktop->isAvailable());
    workspace.setDesktopProvider(desktop);

    fx::ChildWindow window({"layout-frontmost", 120, 120, 240, 120});
    ASSERT_TRUE(window.started());
    fx::run("xdotool", {"set_window", "--class", "TolvaneBoard", QString::number(window.window())});
    fx::run("xdotool", {"windowactivate", "--sync", QString::number(window.window())});
    const auto frontmostIs = [&](const std::string& entry) {
        return fx::waitUntil([&] {
            const auto app = workspace.frontmostApplication();
            return app && app->processIdentifier == pid_t(window.pid()) && app->bundleURL &&
                   app->bundleURL->path() == entry;
        });
    };
    EXPECT_TRUE(frontmostIs(board)) << "by window class";
    EXPECT_EQ(workspace.frontmostApplication()->bundleIdentifier, "org.example.Board");
    EXPECT_EQ(workspace.frontmostApplication()->localizedName, "Board");
    // Only the frontmost application is matched by its window.
    EXPECT_FALSE(workspace.runningApplicationWithProcessIdentifier(pid_t(window.pid()))->bundleURL);

    // An entry that starts the window's program wins over the window class.
    const std::string program = fs::canonical(TOLVANE_WINDOW_HELPER).string();
    const std::string runner = dir.writeFile("home/.local/share/applications/runner.desktop",
                                             "[Desktop Entry]\nType=Application\nName=Runner\n"
                                             "Exec=\"" +
                                                 program + "\" --window\n");
    EXPECT_TRUE(frontmostIs(runner)) << "by program";
    EXPECT_EQ(workspace.frontmostApplication()->localizedName, "Runner");
}

} // namespace
