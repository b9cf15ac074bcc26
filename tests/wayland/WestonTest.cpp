#include "wayland/WaylandSupport.h"

#include "app/AppDelegate.h"
#include "platform/Menu.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandLimits.h"
#include "platform/wayland/WaylandWindows.h"
#include "settings/PreferenceKeys.h"
#include "support/TestPlatform.h"

#include <QGuiApplication>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

namespace k = keys;

struct Tool {
    const char* title;
    void (AppDelegate::*builder)(bool);
    const char* row;
    const char* key;
};

const std::vector<Tool> impossibleTools{
    {"Tint Screen", &AppDelegate::buildTintScreenMenu, "Enable", k::TintScreenEnabled},
    {"Focus Mode", &AppDelegate::buildFocusModeMenu, "Enable", k::FocusModeEnabled},
    {"Highlight Mouse Cursor", &AppDelegate::buildHighlightMouseClicksMenu, "Enable",
     k::HighlightMouseClicksEnabled},
    {"Hide Desktop Icons", &AppDelegate::buildHideDesktopIconsMenu, "Enable",
     k::HideDesktopIconsEnabled},
    {"Clipboard", &AppDelegate::buildClipboardMenu, "Enable", k::ClipboardEnabled},
    {"Clear Clipboard Formatting", &AppDelegate::buildClearFormattingMenu, "Automatically Clear",
     k::AutoClearClipboardFormattingEnabled},
};

bool anyWindowShown() {
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->isVisible())
            return true;
    return false;
}

// The program's Wayland backends on weston, which offers no layer shell, no data control and no
// toplevel list.
class WlWeston : public ::testing::Test {
protected:
    void SetUp() override {
        if (!wl::haveWeston())
            GTEST_SKIP() << "needs the headless weston of scripts/wayland-session.sh";
        connection = std::make_shared<platform::wayland::WaylandConnection>(wl::westonDisplay());
        ASSERT_TRUE(connection->isConnected());
        ASSERT_FALSE(connection->layerShell()) << "this weston offers the layer shell";
        ASSERT_FALSE(connection->dataControl());
        t.platform->windows = std::make_shared<platform::wayland::WaylandWindowFactory>(connection);
        t.platform->limits =
            std::make_shared<platform::wayland::WaylandLimits>(connection, [] { return false; });
        t.platform->defaults->setBool(true, k::StartMessageAlertSuppression);
    }

    void choose(AppDelegate& app, const Tool& tool) {
        app.mainMenu = std::make_shared<platform::Menu>();
        (app.*tool.builder)(false);
        auto* row = app.mainMenu->itemAtIndex(0).submenu->itemWithTitle(tool.row);
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(app.performAction(*row));
    }

    testing_support::TestPlatform t = testing_support::makeTestPlatform();
    std::shared_ptr<platform::wayland::WaylandConnection> connection;
};

TEST_F(WlWeston, EachImpossibleToolAlertsOnceNamingTheLackAndStaysOff) {
    AppDelegate app;
    app.applicationDidFinishLaunching();
    const std::size_t before = t.modal.alerts.size();
    for (const auto& tool : impossibleTools) {
        SCOPED_TRACE(tool.title);
        const std::size_t alerts = t.modal.alerts.size();
        choose(app, tool);
        ASSERT_EQ(t.modal.alerts.size(), alerts + 1);
        EXPECT_EQ(t.modal.alerts.back().messageText,
                  std::string(tool.title) + " Cannot Work on This Desktop");
        EXPECT_FALSE(t.platform->defaults->boolForKey(tool.key));
    }
    EXPECT_NE(t.modal.alerts[before].informativeText.find("layer shell"), std::string::npos);
    // Focus mode and the desktop cover lack the window list of sway's IPC and the layer shell.
    for (std::size_t i : {before + 1, before + 3}) {
        EXPECT_NE(t.modal.alerts[i].informativeText.find("$SWAYSOCK"), std::string::npos) << i;
        EXPECT_NE(t.modal.alerts[i].informativeText.find("layer shell"), std::string::npos) << i;
    }
    EXPECT_NE(t.modal.alerts[before + 4].informativeText.find("data control"), std::string::npos);
    wl::settle(300);
    EXPECT_FALSE(anyWindowShown()) << "a window of the program mapped";
    EXPECT_TRUE(connection->roundtrip());
}

TEST_F(WlWeston, ToolsStoredOnStartOffWithoutAnAlert) {
    for (const auto& tool : impossibleTools)
        t.platform->defaults->setBool(true, tool.key);
    AppDelegate app;
    app.applicationDidFinishLaunching();
    wl::settle(300);
    EXPECT_TRUE(t.modal.alerts.empty());
    for (const auto& tool : impossibleTools)
        EXPECT_FALSE(t.platform->defaults->boolForKey(tool.key)) << tool.title;
    EXPECT_FALSE(anyWindowShown());
}

// The real program on weston with every tool stored on keeps running, and stores them off.
TEST_F(WlWeston, TheProgramStartsWithEveryToolOffOnThisDesktop) {
    testing_support::TempDir dir;
    std::map<std::string, bool> allOn;
    for (const auto& tool : impossibleTools)
        allOn[tool.key] = true;
    auto program = wl::startProgram(dir, allOn, {}, wl::westonDisplay());
    ASSERT_TRUE(program->running());
    // The tools are settled once the menu is built; the store writes on the next turn.
    wl::settle(3000);
    ASSERT_TRUE(program->running()) << program->stop();
    const std::string log = program->stop();
    for (const auto& tool : impossibleTools)
        EXPECT_FALSE(wl::storedBool(dir, tool.key)) << tool.title << "\n" << log;
}

} // namespace
