#include "EffectsFixture.h"

#include "formats/PropertyList.h"
#include "platform/Menu.h"
#include "platform/Timers.h"
#include "platform/testing/ScriptedDesktopLimits.h"
#include "settings/PreferenceKeys.h"

#include <algorithm>

namespace effects_tests {
namespace {

using platform::testing::ScriptedDesktopLimits;
using platform::testing::windowEntry;

constexpr const char* compositorGone = "a compositor that answers";

// A tool's heading in the status menu, and its switch row.
struct ToolRows {
    const char* heading;
    const char* enableRow;
    const char* key;
};

const std::vector<ToolRows> allTools{
    {"Focus Mode", "Enable", keys::FocusModeEnabled},
    {"Tint Screen", "Enable", keys::TintScreenEnabled},
    {"Hide Desktop Icons", "Enable", keys::HideDesktopIconsEnabled},
    {"Highlight Mouse Cursor", "Enable", keys::HighlightMouseClicksEnabled},
    {"Prevent Sleep", "Enable", keys::PreventSleepEnabled},
    {"Clipboard", "Enable", keys::ClipboardEnabled},
    {"Clear Clipboard Formatting", "Automatically Clear",
     keys::AutoClearClipboardFormattingEnabled},
};

struct LossCase {
    const char* name;
    std::vector<const char*> storedOn; // the tools' keys, stored on at launch
    bool windowsShow;                  // an alert can still show on this desktop
    const char* notice;                // the title of the one notice
    const char* names;                 // the tools it names
};

void PrintTo(const LossCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<LossCase> lossCases{
    {"EveryToolButFocus",
     {keys::TintScreenEnabled, keys::HideDesktopIconsEnabled, keys::HighlightMouseClicksEnabled,
      keys::PreventSleepEnabled, keys::ClipboardEnabled, keys::AutoClearClipboardFormattingEnabled},
     true,
     "Tools Were Turned Off",
     "Tint Screen, Hide Desktop Icons, Highlight Mouse Cursor, Clipboard and Clear Clipboard "
     "Formatting need a compositor that answers. Prevent Sleep needs "},
    {"FocusAlone",
     {keys::FocusModeEnabled},
     true,
     "Focus Mode Was Turned Off",
     "Focus Mode needs a compositor that answers."},
    {"NoWindowCanShow",
     {keys::TintScreenEnabled, keys::ClipboardEnabled, keys::PreventSleepEnabled},
     false,
     "Tools Were Turned Off",
     "Tint Screen and Clipboard need a compositor that answers. Prevent Sleep needs "},
};

// The program launched with tools stored on, on a desktop that can give them all until it
// loses everything at once (its compositor went away).
class DesktopLoss : public EffectsTest {
protected:
    void SetUp() override {
        limits = std::make_shared<ScriptedDesktopLimits>();
        tp.platform->limits = limits;
        workspace->applications = {application(100, platform::ActivationPolicy::Regular)};
        server->list = std::vector<platform::WindowInfo>{windowEntry(11, 100, "Notes")};
        server->backgroundImage = platform::testing::solidImage(2, 2, 0xff000000);
        store().setBool(true, keys::StartMessageAlertSuppression);
    }

    // Hide Desktop Icons starts off at every launch: it is chosen once the program runs.
    void launch(const std::vector<const char*>& storedOn) {
        bool hideIcons = false;
        for (const char* key : storedOn) {
            store().setBool(true, key);
            hideIcons = hideIcons || std::string_view(key) == keys::HideDesktopIconsEnabled;
        }
        store().setBool(true, keys::HideDesktopIconsAlertSuppression);
        const auto history = platform::plist::encodeBinary(DVClipboard::encodeHistory(kept));
        store().setObject(platform::PlistValue(*history), keys::ClipboardContent);
        app().applicationDidFinishLaunching();
        if (hideIcons)
            choose(&AppDelegate::buildHideDesktopIconsMenu, "Enable");
        alertsAtLaunch = tp.modal.alerts.size();
        EXPECT_EQ(alertsAtLaunch, 0u) << tp.modal.alerts[0].messageText;
    }

    // The status menu as the next click shows it.
    const platform::Menu& menuNow() {
        app().buildStatusMenu(false);
        return *app().mainMenu;
    }
    static bool isOn(const platform::Menu& menu, const ToolRows& tool) {
        const auto* heading = menu.itemWithTitle(tool.heading);
        if (!heading || !heading->submenu)
            return false;
        const auto* row = heading->submenu->itemWithTitle(tool.enableRow);
        return heading->isBold() || (row && row->state == 1);
    }
    bool anyWindowVisible() const {
        return std::any_of(windows->windows.begin(), windows->windows.end(),
                           [](const auto& w) { return w->visible; });
    }
    bool anyTimerRuns() {
        for (auto* timer : {&app().focusTimer, &app().clipboardTimer, &app().sleepTimer,
                            &app().autoClearClipboardFormattingTimer})
            if (*timer && (*timer)->isValid())
                return true;
        return false;
    }

    std::shared_ptr<ScriptedDesktopLimits> limits;
    std::size_t alertsAtLaunch = 0;
    const std::vector<std::string> kept{"copied before", "and before that"};
};

class DesktopLossTable : public DesktopLoss, public ::testing::WithParamInterface<LossCase> {};

TEST_P(DesktopLossTable, TurnsTheToolsOffWithOneNoticeAndKeepsTheirStoredChoices) {
    const auto& c = GetParam();
    limits->windowsShow = c.windowsShow;
    launch(c.storedOn);
    const auto& before = menuNow();
    for (const auto& tool : allTools) {
        const bool stored = std::find(c.storedOn.begin(), c.storedOn.end(),
                                      std::string_view(tool.key)) != c.storedOn.end();
        EXPECT_EQ(isOn(before, tool), stored) << tool.heading << " at launch";
    }
    ASSERT_TRUE(anyWindowVisible());

    // Nothing holds the display awake any more either.
    tp.power.available = false;
    limits->loseEverything(compositorGone);

    const auto& after = menuNow();
    for (const auto& tool : allTools)
        EXPECT_FALSE(isOn(after, tool)) << tool.heading << " still reads as on";
    EXPECT_FALSE(anyWindowVisible()) << "an overlay is left on screen";
    EXPECT_FALSE(anyTimerRuns());
    EXPECT_EQ(pointer->activeMonitors(), 0u);
    // As the user left them, for the next start; the history is kept.
    for (const char* key : c.storedOn)
        EXPECT_TRUE(store().boolForKey(key)) << key;
    EXPECT_EQ(app().clipboardModel.clipboardData, kept);
    store().synchronize();
    platform::UserDefaults onFile(tp.preferencesFile());
    for (const char* key : c.storedOn)
        EXPECT_TRUE(onFile.boolForKey(key)) << key << " on file";
    const auto history = onFile.dataForKey(keys::ClipboardContent);
    ASSERT_TRUE(history);
    const auto decoded = platform::plist::decode(*history);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(DVClipboard::decodeHistory(*decoded), std::optional(kept));

    if (c.windowsShow) {
        ASSERT_EQ(tp.modal.alerts.size(), alertsAtLaunch + 1);
        const auto& notice = tp.modal.alerts.back();
        EXPECT_EQ(notice.messageText, c.notice);
        EXPECT_EQ(notice.informativeText.rfind(c.names, 0), 0u) << notice.informativeText;
        EXPECT_TRUE(limits->logged.empty());
    } else {
        EXPECT_EQ(tp.modal.alerts.size(), alertsAtLaunch) << "an alert where none can show";
        ASSERT_EQ(limits->logged.size(), 1u);
        EXPECT_EQ(limits->logged[0].rfind(std::string(c.notice) + ": " + c.names, 0), 0u)
            << limits->logged[0];
    }

    // Told again (more of the desktop goes): nothing is on, nothing more is said.
    limits->change();
    EXPECT_EQ(tp.modal.alerts.size(), alertsAtLaunch + (c.windowsShow ? 1 : 0));
    EXPECT_EQ(limits->logged.size(), c.windowsShow ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, DesktopLossTable, ::testing::ValuesIn(lossCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Prevent Sleep stays on while something still holds the display awake (the desktop's screen
// saver service outlives the compositor's idle inhibitor), and a change that takes nothing an
// enabled tool needs leaves it alone, without a word.
TEST_F(DesktopLoss, ToolsThatStillWorkStayOnSilently) {
    launch({keys::TintScreenEnabled, keys::PreventSleepEnabled});
    limits->lacking[platform::DesktopTool::ClipboardHistory] = compositorGone;
    limits->change();
    limits->loseEverything(compositorGone);
    const auto& menu = menuNow();
    EXPECT_TRUE(isOn(menu, {"Prevent Sleep", "Enable", keys::PreventSleepEnabled}));
    ASSERT_TRUE(app().sleepTimer);
    EXPECT_TRUE(app().sleepTimer->isValid());
    EXPECT_FALSE(isOn(menu, {"Tint Screen", "Enable", keys::TintScreenEnabled}));
    ASSERT_EQ(tp.modal.alerts.size(), alertsAtLaunch + 1);
    EXPECT_EQ(tp.modal.alerts.back().messageText, "Tint Screen Was Turned Off");

    limits->lacking.clear();
    limits->change();
    EXPECT_EQ(tp.modal.alerts.size(), alertsAtLaunch + 1);
}

// A delegate that is gone is not told.
TEST_F(DesktopLoss, AChangeAfterTheDelegateWentReachesNobody) {
    launch({keys::TintScreenEnabled});
    delegate.reset();
    limits->loseEverything(compositorGone);
    EXPECT_EQ(tp.modal.alerts.size(), alertsAtLaunch);
}

} // namespace
} // namespace effects_tests
