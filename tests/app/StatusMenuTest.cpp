#include "app/AppDelegate.h"
#include "settings/DVClearClipboardFormatting.h"
#include "settings/DVFocusMode.h"
#include "settings/DVTintScreen.h"
#include "support/TestPlatform.h"
#include "uninstaller/DVApplications.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

enum class Row { Heading, Blank, Separator, Fixed };

struct Expected {
    Row kind;
    const char* title;
    const char* action;
};

const Expected rootRows[21] = {
    {Row::Heading, "Free Disk Space", ""},
    {Row::Heading, "Protect Privacy", ""},
    {Row::Heading, "Uninstall Applications", ""},
    {Row::Blank, "", ""},
    {Row::Heading, "Focus Mode", ""},
    {Row::Heading, "Tint Screen", ""},
    {Row::Blank, "", ""},
    {Row::Heading, "Hide Desktop Icons", ""},
    {Row::Heading, "Highlight Mouse Cursor", ""},
    {Row::Heading, "Prevent Sleep", ""},
    {Row::Blank, "", ""},
    {Row::Heading, "Clipboard", ""},
    {Row::Heading, "Clear Clipboard Formatting", ""},
    {Row::Separator, "", ""},
    {Row::Fixed, "Preferences", "displayPreferences:"},
    {Row::Separator, "", ""},
    {Row::Fixed, "Tolvane Help", "openTolvaneHelp:"},
    {Row::Fixed, "Privacy Policy", "openPrivacyPolicy:"},
    {Row::Fixed, "Rate on App Store", "rateOnAppStore:"},
    {Row::Fixed, "Visit Drevalo", "visitDrevalo:"},
    {Row::Fixed, "Quit", "terminate:"},
};

struct Settings {
    const char* name;
    bool focus, tint, hide, highlight, sleep, clipboard, clearFormatting;
};

const Settings combinations[] = {
    {"all off", false, false, false, false, false, false, false},
    {"tint on", false, true, false, false, false, false, false},
    {"focus, ring and prevent sleep on", true, false, false, true, true, false, false},
    {"all on", true, true, true, true, true, true, true},
};

void apply(AppDelegate& d, const Settings& s) {
    d.focusModeModel.isFocusModeEnabled = s.focus;
    d.tintScreenModel.isTintScreenEnabled = s.tint;
    d.hideDesktopIconsModel.isHideDesktopIconsEnabled = s.hide;
    d.highlightMouseClicksModel.isHighlightMouseClicksEnabled = s.highlight;
    d.preventSleepModel.isPreventSleepEnabled = s.sleep;
    d.clipboardModel.isClipboardEnabled = s.clipboard;
    d.clearClipboardFormattingModel.isAutoClearClipboardFormattingEnabled = s.clearFormatting;
}

// Whether the tool behind a heading is on; tools without an on state never are.
bool isOn(const std::string& heading, const Settings& s) {
    const std::map<std::string, bool> on = {
        {"Focus Mode", s.focus},
        {"Tint Screen", s.tint},
        {"Hide Desktop Icons", s.hide},
        {"Highlight Mouse Cursor", s.highlight},
        {"Prevent Sleep", s.sleep},
        {"Clipboard", s.clipboard},
        {"Clear Clipboard Formatting", s.clearFormatting},
    };
    auto it = on.find(heading);
    return it != on.end() && it->second;
}

// The text a root row shows: its title, and the time left of a countdown that never started
// (no start-up build) after the prevent-sleep heading.
std::string shownTitle(const std::string& title, const Settings& s) {
    return title == "Prevent Sleep" && s.sleep ? title + " [00:00:00]" : title;
}

TEST(StatusMenu, RootHasTheTwentyOneRowsInOrderWhateverTheSettings) {
    for (const auto& s : combinations) {
        SCOPED_TRACE(s.name);
        auto t = testing_support::makeTestPlatform();
        AppDelegate delegate;
        apply(delegate, s);
        delegate.buildStatusMenu(false);
        const auto& menu = *delegate.mainMenu;
        EXPECT_FALSE(menu.autoenablesItems());
        ASSERT_EQ(menu.numberOfItems(), 21u);
        for (std::size_t i = 0; i < 21; ++i) {
            SCOPED_TRACE("row " + std::to_string(i + 1));
            const auto& row = menu.itemAtIndex(i);
            const auto& want = rootRows[i];
            EXPECT_EQ(row.isSeparator, want.kind == Row::Separator);
            EXPECT_EQ(row.keyEquivalent, "");
            if (want.kind == Row::Separator)
                continue;
            EXPECT_EQ(row.displayTitle(), shownTitle(want.title, s));
            EXPECT_EQ(row.title, want.title);
            EXPECT_EQ(row.action, want.action);
            EXPECT_EQ(row.submenu != nullptr, want.kind == Row::Heading);
            EXPECT_TRUE(row.enabled);
            EXPECT_EQ(row.state, 0);
        }
    }
}

TEST(StatusMenu, AHeadingIsBoldOnlyWhileItsToolIsOn) {
    for (const auto& s : combinations) {
        SCOPED_TRACE(s.name);
        auto t = testing_support::makeTestPlatform();
        AppDelegate delegate;
        apply(delegate, s);
        delegate.buildStatusMenu(false);
        for (const auto& row : delegate.mainMenu->itemArray()) {
            if (!row->attributedTitle)
                continue;
            SCOPED_TRACE(row->title);
            EXPECT_TRUE(isOn(row->title, s)) << "bold while off";
            EXPECT_EQ(row->attributedTitle->text, shownTitle(row->title, s));
            EXPECT_TRUE(row->attributedTitle->bold);
            EXPECT_EQ(row->attributedTitle->fontSize, 14.0);
        }
    }
}

TEST(StatusMenu, ChoosingABlankRowOnlyClosesTheMenu) {
    auto t = testing_support::makeTestPlatform();
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    t.statusBar.whileMenuOpen = [](platform::Menu& menu) {
        return &menu.itemAtIndex(3);
    };
    ASSERT_TRUE(t.statusBar.click());
    EXPECT_EQ(t.statusBar.closeCount, 1);
    EXPECT_FALSE(t.app.terminated);
    EXPECT_TRUE(t.modal.alerts.size() == 1u) << "only the welcome alert";
    platform::MenuItem blank = t.statusBar.popUps[0].menu->itemAtIndex(3);
    EXPECT_FALSE(delegate.performAction(blank));
}

TEST(StatusMenu, QuitFromTheMenuTerminatesTheApplication) {
    auto t = testing_support::makeTestPlatform();
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    t.statusBar.whileMenuOpen = [](platform::Menu& menu) {
        return menu.itemWithTitle("Quit");
    };
    ASSERT_TRUE(t.statusBar.click());
    EXPECT_TRUE(t.app.terminated);
}

TEST(StatusMenu, LaunchScansTheApplicationsAndAClickOnlyDropsVanishedOnes) {
    auto t = testing_support::makeTestPlatform();
    const std::string apps = t.platform->locations.applicationsFolder;
    t.dir.makeDir("Applications/Keep.app");
    t.dir.makeDir("Applications/Gone.app");
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    ASSERT_EQ(DVApplications::shared().applicationsSorted.size(), 2u);

    std::filesystem::remove(apps + "/Gone.app");
    t.dir.makeDir("Applications/New.app");
    ASSERT_TRUE(t.statusBar.click());
    const auto& catalogue = DVApplications::shared().applicationsSorted;
    ASSERT_EQ(catalogue.size(), 1u);
    EXPECT_EQ(catalogue[0].lastPathComponent(), "Keep.app");
}

} // namespace
