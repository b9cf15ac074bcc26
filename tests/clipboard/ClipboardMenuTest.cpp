#include "ClipboardFixture.h"
#include "app/AppDelegate.h"
#include "uninstaller/DVApplications.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using clipboard_tests::ClipboardFixture;

platform::Menu& clipboardMenu(AppDelegate& delegate) {
    return *delegate.mainMenu->itemWithTitle("Clipboard")->submenu;
}

// Builds the menu as a click on the status item does, and returns the "Clipboard" submenu.
platform::Menu& openClipboardMenu(AppDelegate& delegate) {
    delegate.buildStatusMenu(false);
    return clipboardMenu(delegate);
}

TEST(ClipboardMenu, HistoryRowTitlesAreOneLineOfAtMostFiftyCharacters) {
    const std::string fifty(50, 'a');
    const std::string accent = "e\xCC\x81"; // "e" and a combining acute: one character
    std::string accents;
    for (int i = 0; i < 51; ++i)
        accents += accent;
    struct Case {
        std::string entry, title;
    };
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"  one\n\ntwo\t\tthree  ", "one two three"},
        {"a\r\nb\xC2\xA0"
         "c\xE2\x80\xA8"
         "d",
         "a b c d"}, // CR LF, no-break space, line separator
        {fifty, fifty},
        {fifty + "b", fifty + "..."},
        {fifty + "\n\n\n", fifty},
        {accents, accents.substr(0, 50 * accent.size()) + "..."},
        {" \n\t ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppDelegate::historyRowTitle(c.entry), c.title) << c.entry;
}

TEST(ClipboardMenu, RowsInOrderWithTagsToolTipsAndTheBoldCurrentRow) {
    std::string longEntry;
    for (int i = 0; i < 12; ++i)
        longEntry += "line " + std::to_string(i) + "\n";
    longEntry.resize(120, 'x');
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "recording" : "off");
        ClipboardFixture f;
        AppDelegate delegate;
        delegate.clipboardModel.clipboardData = {longEntry, "current", "", "older"};
        delegate.clipboardModel.isClipboardEnabled = on;
        f.copyText("current");
        const platform::Menu& menu = openClipboardMenu(delegate);

        const auto& heading = *delegate.mainMenu->itemWithTitle("Clipboard");
        EXPECT_EQ(heading.isBold(), on);
        EXPECT_FALSE(menu.autoenablesItems());
        ASSERT_EQ(menu.numberOfItems(), 9u);
        EXPECT_EQ(menu.itemAtIndex(0).title, "Enable");
        EXPECT_EQ(menu.itemAtIndex(0).action, "clipboardEnabled:");
        EXPECT_EQ(menu.itemAtIndex(0).state, on ? 1 : 0);
        EXPECT_TRUE(menu.itemAtIndex(1).isSeparator);
        EXPECT_EQ(menu.itemAtIndex(2).title, "Blacklist Apps");
        EXPECT_EQ(menu.itemAtIndex(2).action, "");
        ASSERT_TRUE(menu.itemAtIndex(2).submenu);
        EXPECT_TRUE(menu.itemAtIndex(2).submenu->autoenablesItems());
        EXPECT_TRUE(menu.itemAtIndex(2).enabled);
        EXPECT_TRUE(menu.itemAtIndex(3).isSeparator);
        EXPECT_EQ(menu.itemAtIndex(4).title, "Clear All");
        EXPECT_EQ(menu.itemAtIndex(4).action, "clipboardClearAll:");
        EXPECT_TRUE(menu.itemAtIndex(4).enabled) << "usable while off too";
        EXPECT_TRUE(menu.itemAtIndex(5).isSeparator);

        struct Row {
            std::string title;
            long tag;
            std::string toolTip;
            bool bold;
        };
        const std::vector<Row> rows = {
            {AppDelegate::historyRowTitle(longEntry), 0, longEntry, false},
            {"current", 1, "current", true},
            {"older", 3, "older", false}, // the empty entry gets no row but keeps its index
        };
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& row = menu.itemAtIndex(6 + i);
            SCOPED_TRACE(rows[i].title);
            EXPECT_EQ(row.title, rows[i].title);
            EXPECT_EQ(row.action, "clipboardClicked:");
            EXPECT_EQ(row.tag, rows[i].tag);
            EXPECT_EQ(row.toolTip, rows[i].toolTip);
            EXPECT_EQ(row.isBold(), rows[i].bold);
            EXPECT_EQ(row.enabled, on) << "history rows are greyed while off";
        }
        EXPECT_EQ(menu.itemAtIndex(6).title.size(), 53u);
        EXPECT_EQ(menu.itemAtIndex(6).title.substr(0, 12), "line 0 line ");
    }
}

TEST(ClipboardMenu, ClearAllAsksAndIsGreyedOnceTheHistoryIsGone) {
    ClipboardFixture f;
    AppDelegate delegate;
    delegate.clipboardModel.isClipboardEnabled = true;
    delegate.clipboardModel.addClipboardItem("keep me");
    platform::MenuItem* clearAll = openClipboardMenu(delegate).itemWithTitle("Clear All");

    f.t.modal.answerNext({1001, false});
    delegate.performAction(*clearAll);
    ASSERT_EQ(f.t.modal.alerts.size(), 1u);
    const auto& alert = f.t.modal.alerts[0];
    EXPECT_EQ(alert.messageText, "Clear Clipboard");
    EXPECT_EQ(alert.informativeText,
              "Click the Clear button in order to erase the app's clipboard history.");
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Clear", "Cancel"}));
    EXPECT_EQ(delegate.clipboardModel.clipboardData.size(), 1u) << "Cancel keeps the history";

    f.t.modal.answerNext({1000, false});
    delegate.performAction(*clearAll);
    EXPECT_TRUE(delegate.clipboardModel.clipboardData.empty());
    EXPECT_EQ(f.storedHistory(), std::vector<std::string>{}) << "gone from disk at once";
    EXPECT_FALSE(openClipboardMenu(delegate).itemWithTitle("Clear All")->enabled);
}

// System applications below the system root, two of them blacklisted.
struct BlacklistMenuFixture : ClipboardFixture {
    AppDelegate delegate;
    std::string sys(const std::string& name) const { return systemApps + "/" + name; }
    BlacklistMenuFixture() {
        for (const char* name : {"Mail.app", "Notes.app", "Paint.app", "Radio.app"})
            t.dir.makeDir("system/System/Applications/" + std::string(name));
        delegate.clipboardModel.addToBlacklist(
            platform::Url::fileURLWithPath(sys("Radio.app"), true));
        delegate.clipboardModel.addToBlacklist(
            platform::Url::fileURLWithPath(sys("Mail.app"), true));
    }
    platform::Menu& blacklistMenu() {
        return *openClipboardMenu(delegate).itemWithTitle("Blacklist Apps")->submenu;
    }
};

TEST(ClipboardMenu, BlacklistAppsListsCheckedEntriesThenSelectableOnesWithTheirPaths) {
    BlacklistMenuFixture f;
    const platform::Menu& menu = f.blacklistMenu();
    struct Row {
        std::string title, action;
        int state;
        long tag;
        std::string toolTip;
    };
    const std::vector<Row> expected = {
        {"Reload Apps", "reloadApps:", 0, 0, ""},
        {"", "", 0, 0, ""},
        {"Mail.app", "clipboardApplicationClicked:", 1, 0, ""},
        {"Radio.app", "clipboardApplicationClicked:", 1, 1, ""},
        {"", "", 0, 0, ""},
        {"Notes.app", "clipboardApplicationClicked:", 0, 0, f.sys("Notes.app")},
        {"Paint.app", "clipboardApplicationClicked:", 0, 1, f.sys("Paint.app")},
    };
    ASSERT_EQ(menu.numberOfItems(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& row = menu.itemAtIndex(i);
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(row.isSeparator, expected[i].title.empty());
        if (row.isSeparator)
            continue;
        EXPECT_EQ(row.title, expected[i].title);
        EXPECT_EQ(row.action, expected[i].action);
        EXPECT_EQ(row.state, expected[i].state);
        EXPECT_EQ(row.tag, expected[i].tag);
        EXPECT_EQ(row.toolTip, expected[i].toolTip);
        EXPECT_TRUE(row.enabled);
    }

    // Un-blacklisting both leaves no separator between the reload row and the applications.
    for (int i = 0; i < 2; ++i)
        f.delegate.performAction(
            *f.blacklistMenu().itemWithTitle(i == 0 ? "Mail.app" : "Radio.app"));
    const platform::Menu& after = f.blacklistMenu();
    ASSERT_EQ(after.numberOfItems(), 6u);
    EXPECT_TRUE(after.itemAtIndex(1).isSeparator);
    EXPECT_EQ(after.itemAtIndex(2).title, "Mail.app");
    EXPECT_EQ(after.itemAtIndex(2).state, 0);
}

TEST(ClipboardMenu, ChoosingAnApplicationRowAddsOrRemovesItAndRewritesTheStoredBlacklist) {
    BlacklistMenuFixture f;
    f.delegate.performAction(*f.blacklistMenu().itemWithTitle("Paint.app"));
    EXPECT_TRUE(f.delegate.clipboardModel.isBlacklisted(
        platform::Url::fileURLWithPath(f.sys("Paint.app"), true)));
    EXPECT_EQ(f.storedBlacklist()->size(), 3u);

    f.delegate.performAction(*f.blacklistMenu().itemWithTitle("Mail.app"));
    EXPECT_FALSE(f.delegate.clipboardModel.isBlacklisted(
        platform::Url::fileURLWithPath(f.sys("Mail.app"), true)));
    EXPECT_EQ(f.storedBlacklist()->size(), 2u);
    EXPECT_TRUE(f.t.modal.alerts.empty());
}

TEST(ClipboardMenu, AVanishedApplicationAsksToReloadAndIsNotBlacklisted) {
    for (const int answer : {1000, 1001}) {
        SCOPED_TRACE(answer == 1000 ? "Reload Apps" : "Cancel");
        BlacklistMenuFixture f;
        platform::MenuItem row = *f.blacklistMenu().itemWithTitle("Notes.app");
        std::filesystem::remove(f.sys("Notes.app"));
        f.t.dir.makeDir("Applications/Installed Meanwhile.app");
        f.t.modal.answerNext({answer, false});
        f.delegate.performAction(row);

        ASSERT_EQ(f.t.modal.alerts.size(), 1u);
        EXPECT_EQ(f.t.modal.alerts[0].messageText, "App Missing");
        EXPECT_EQ(f.t.modal.alerts[0].informativeText, "Please refresh by clicking Reload Apps");
        EXPECT_EQ(f.t.modal.alerts[0].buttons, (std::vector<std::string>{"Reload Apps", "Cancel"}));
        EXPECT_EQ(f.delegate.clipboardModel.blacklistedApplicationsSorted.size(), 2u);
        EXPECT_EQ(f.storedBlacklist()->size(), 2u);
        const auto& catalogue = DVApplications::shared().applicationsSorted;
        EXPECT_EQ(catalogue.size() == 1 &&
                      catalogue[0].lastPathComponent() == "Installed Meanwhile.app",
                  answer == 1000)
            << "only Reload Apps rescans the catalogue";
    }
}

} // namespace
