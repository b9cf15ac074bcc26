#include "ClipboardFixture.h"
#include "app/AppDelegate.h"

#include <gtest/gtest.h>

namespace {

using clipboard_tests::ClipboardFixture;
using History = std::vector<std::string>;

platform::RunningApplication application(pid_t pid, std::optional<std::string> bundle) {
    platform::RunningApplication app;
    app.processIdentifier = pid;
    if (bundle)
        app.bundleURL = platform::Url::fileURLWithPath(*bundle, true);
    app.activationPolicy = platform::ActivationPolicy::Regular;
    return app;
}

// A running delegate with recording switched on from the menu, the editor in front and the
// password keeper blacklisted.
struct MonitorFixture : ClipboardFixture {
    AppDelegate delegate;
    std::string editor = t.dir.makeDir("system/System/Applications/Editor.app");
    std::string keeper = t.dir.makeDir("system/System/Applications/Keeper.app");

    MonitorFixture() {
        t.workspace.applications = {application(100, editor), application(200, keeper),
                                    application(300, std::nullopt)};
        front(0);
        delegate.clipboardModel.addToBlacklist(platform::Url::fileURLWithPath(keeper, true));
        delegate.buildStatusMenu(false);
        choose("Enable");
    }
    void front(std::optional<std::size_t> index) { t.workspace.frontmostIndex = index; }
    void choose(const std::string& title) {
        delegate.buildStatusMenu(false);
        auto& menu = *delegate.mainMenu->itemWithTitle("Clipboard")->submenu;
        for (const auto& row : menu.itemArray())
            if (row->title == title) {
                delegate.performAction(*row);
                return;
            }
        ADD_FAILURE() << "no row " << title;
    }
    // One tick of the one-second poll. The poll rests while nothing changed since its last look;
    // then a tick has nothing to see, and must not have anything to see.
    void tick() {
        ASSERT_TRUE(delegate.clipboardModel.isClipboardEnabled);
        if (!delegate.clipboardTimer) {
            ASSERT_EQ(pasteboard->changeCount(), delegate.lastChangeCount)
                << "a change came while the poll rested";
            return;
        }
        auto* timer = dynamic_cast<platform::testing::ManualTimer*>(delegate.clipboardTimer.get());
        ASSERT_TRUE(timer && timer->fire()) << "the poll is not running";
    }
    const History& history() const { return delegate.clipboardModel.clipboardData; }
};

TEST(ClipboardMonitor, SwitchingOnStartsTheOneSecondPollAndRecordsNothingAlreadyThere) {
    ClipboardFixture f;
    f.copyText("there before");
    AppDelegate delegate;
    f.t.workspace.applications = {
        application(1, f.t.dir.makeDir("system/System/Applications/A.app"))};
    f.t.workspace.frontmostIndex = 0;
    delegate.buildStatusMenu(false);
    platform::MenuItem enable =
        *delegate.mainMenu->itemWithTitle("Clipboard")->submenu->itemWithTitle("Enable");
    delegate.performAction(enable);

    EXPECT_TRUE(delegate.clipboardModel.isClipboardEnabled);
    EXPECT_TRUE(platform::UserDefaults(f.t.preferencesFile()).boolForKey(keys::ClipboardEnabled));
    ASSERT_TRUE(delegate.clipboardTimer && delegate.clipboardTimer->isValid());
    EXPECT_EQ(delegate.clipboardTimer->timeInterval(), 1.0);
    EXPECT_EQ(delegate.lastChangeCount, f.pasteboard->changeCount());
    const auto timer = delegate.clipboardTimer;
    static_cast<platform::testing::ManualTimer&>(*timer).fire();
    EXPECT_TRUE(delegate.clipboardModel.clipboardData.empty());

    enable.state = 1;
    delegate.performAction(enable);
    EXPECT_FALSE(delegate.clipboardModel.isClipboardEnabled);
    EXPECT_FALSE(platform::UserDefaults(f.t.preferencesFile()).boolForKey(keys::ClipboardEnabled));
    EXPECT_FALSE(timer->isValid());
    EXPECT_FALSE(delegate.clipboardTimer);
    EXPECT_EQ(delegate.lastChangeCount, 0);
}

TEST(ClipboardMonitor, WhatEachTickRecords) {
    struct Case {
        const char* name;
        std::function<void(MonitorFixture&)> act;
        History expected;
    };
    const std::vector<Case> cases = {
        {"a copy is recorded at the next tick",
         [](MonitorFixture& f) {
             f.copyText("hello");
             f.tick();
         },
         {"hello"}},
        {"several copies between two ticks record only the last",
         [](MonitorFixture& f) {
             f.copyText("one");
             f.copyText("two");
             f.copyText("three");
             f.tick();
         },
         {"three"}},
        {"an unchanged clipboard records nothing more",
         [](MonitorFixture& f) {
             f.copyText("once");
             f.tick();
             f.delegate.clipboardModel.clearClipboardData();
             f.tick();
             f.tick();
         },
         {}},
        {"a copy with a blacklisted application in front is skipped, the same text later is not",
         [](MonitorFixture& f) {
             f.front(1);
             f.copyText("secret-ish");
             f.tick();
             f.front(0);
             f.copyText("secret-ish");
             f.tick();
         },
         {"secret-ish"}},
        {"no application in front: nothing is recorded",
         [](MonitorFixture& f) {
             f.front(std::nullopt);
             f.copyText("nobody");
             f.tick();
         },
         {}},
        {"an application no entry describes cannot be blacklisted: its copy is recorded",
         [](MonitorFixture& f) {
             f.front(2);
             f.copyText("from a script");
             f.tick();
         },
         {"from a script"}},
        {"a copy marked secret by a password manager is skipped",
         [](MonitorFixture& f) {
             f.copy({{"text/plain", "hunter2"}, {"x-kde-passwordManagerHint", "secret"}});
             f.tick();
         },
         {}},
        {"a clipboard without text records nothing",
         [](MonitorFixture& f) {
             f.copy({{"image/png", "\x89PNG"}});
             f.tick();
         },
         {}},
        {"an HTML-only copy is recorded as the text it shows",
         [](MonitorFixture& f) {
             f.copy({{"text/html", "<p>Bold <b>words</b></p>"}});
             f.tick();
         },
         {"Bold words"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorFixture f;
        c.act(f);
        EXPECT_EQ(f.history(), c.expected);
        EXPECT_EQ(f.storedHistory().value_or(History{}), c.expected) << "the store file differs";
    }
}

// The pasteboard tells of every change: the poll rests after a look that found none, so that
// nothing wakes the program while nothing is copied, and runs again at the next change, whoever
// makes it, so that the copy is still recorded at the poll's next tick.
TEST(ClipboardMonitor, ThePollRestsWhileNothingChangesAndRunsAgainAtTheNextChange) {
    MonitorFixture f;
    ASSERT_TRUE(f.delegate.clipboardChangesTold);
    auto& timers = f.t.timers;
    const auto poll = f.delegate.clipboardTimer;
    ASSERT_TRUE(poll);
    poll->invalidate(); // as if it had fired with nothing new
    f.delegate.clipboardTimer.reset();
    f.delegate.pollClipboard();
    EXPECT_FALSE(f.delegate.clipboardTimer);

    const std::size_t before = timers.timers.size();
    for (const char* text : {"first", "second"}) {
        SCOPED_TRACE(text);
        f.copyText(text);
        ASSERT_TRUE(f.delegate.clipboardTimer) << "the change did not start the poll";
        EXPECT_EQ(f.delegate.clipboardTimer->timeInterval(), 1.0);
        f.copyText(std::string(text) + ", later in the same second");
        EXPECT_EQ(timers.validCount(), 1u) << "one poll at a time";
        f.tick();
        EXPECT_EQ(f.history().front(), std::string(text) + ", later in the same second");
        ASSERT_TRUE(f.delegate.clipboardTimer) << "the poll rests only after a look at nothing";
        const auto running = f.delegate.clipboardTimer;
        f.tick();
        EXPECT_FALSE(running->isValid());
        EXPECT_FALSE(f.delegate.clipboardTimer);
    }
    EXPECT_EQ(timers.timers.size(), before + 2);

    // The program's own copy-back wakes the poll too, which then skips it.
    f.choose("first, later in the same second");
    ASSERT_TRUE(f.delegate.clipboardTimer);
    f.tick();
    EXPECT_FALSE(f.delegate.didClickClipboard);
    EXPECT_EQ(f.history().size(), 2u);

    // Switched off, a change starts nothing; switched on again, the poll runs at once.
    f.choose("Enable");
    f.copyText("while off");
    EXPECT_FALSE(f.delegate.clipboardTimer);
    f.choose("Enable");
    EXPECT_TRUE(f.delegate.clipboardTimer);
    f.tick();
    f.tick();
    EXPECT_FALSE(f.delegate.clipboardTimer);
    EXPECT_EQ(f.history().size(), 2u);
}

TEST(ClipboardMonitor, ChoosingAnEntryPutsItsWholeTextBackAndRecordsNothing) {
    MonitorFixture f;
    const std::string longText =
        "first line\nsecond line with\ttabs and more than fifty characters";
    for (const auto& text : {longText, std::string("middle"), std::string("newest")}) {
        f.copyText(text);
        f.tick();
    }
    ASSERT_EQ(f.history(), (History{"newest", "middle", longText}));
    f.choose(AppDelegate::historyRowTitle(longText));
    EXPECT_TRUE(f.delegate.didClickClipboard);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), longText);
    EXPECT_EQ(f.formats(), QStringList{"text/plain"});
    f.tick();
    EXPECT_FALSE(f.delegate.didClickClipboard);
    EXPECT_EQ(f.history(), (History{"newest", "middle", longText})) << "the order does not change";

    // The chosen entry is the clipboard's text now: its row is the bold one.
    f.delegate.buildStatusMenu(false);
    const auto& menu = *f.delegate.mainMenu->itemWithTitle("Clipboard")->submenu;
    for (const auto& row : menu.itemArray())
        if (row->action == "clipboardClicked:") {
            EXPECT_EQ(row->isBold(), row->toolTip == longText) << row->title;
        }
}

TEST(ClipboardMonitor, ACopyBackWithABlacklistedApplicationInFrontLeavesTheFlagSet) {
    MonitorFixture f;
    f.copyText("entry");
    f.tick();
    f.front(1);
    f.choose("entry");
    f.tick();
    EXPECT_TRUE(f.delegate.didClickClipboard);
    f.front(0);
    f.copyText("later");
    f.tick();
    EXPECT_FALSE(f.delegate.didClickClipboard);
    EXPECT_EQ(f.history(), History{"entry"}) << "the flag swallowed the next recorded change";
}

TEST(ClipboardMonitor, TheLaunchBuildRestartsAStoredPollAndLaterBuildsOnlyStopIt) {
    ClipboardFixture f;
    f.t.platform->defaults->setBool(true, keys::ClipboardEnabled);
    f.copyText("on the clipboard at launch");
    f.t.relaunch();
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(delegate.clipboardTimer && delegate.clipboardTimer->isValid());
    EXPECT_EQ(delegate.lastChangeCount, f.pasteboard->changeCount());
    const auto poll = delegate.clipboardTimer;

    delegate.buildStatusMenu(false);
    EXPECT_EQ(delegate.clipboardTimer, poll) << "a click leaves the running poll alone";
    delegate.clipboardModel.isClipboardEnabled = false;
    delegate.buildStatusMenu(false);
    EXPECT_FALSE(poll->isValid());
    EXPECT_EQ(delegate.lastChangeCount, 0);
}

// The blacklist stored by an earlier run holds from the first look of the poll, however recording
// starts: the "Blacklist Apps" rows, which read it too, may never be opened before the
// blacklisted application copies something.
TEST(ClipboardMonitor, AStoredBlacklistHoldsBeforeItsRowsAreEverShown) {
    for (const bool storedOn : {true, false}) {
        SCOPED_TRACE(storedOn ? "recording stored on at launch" : "recording switched on");
        ClipboardFixture f;
        const std::string keeper = f.t.dir.makeDir("system/System/Applications/Keeper.app");
        f.t.workspace.applications = {application(200, keeper)};
        f.t.workspace.frontmostIndex = 0;
        {
            DVClipboard earlierRun;
            earlierRun.addToBlacklist(platform::Url::fileURLWithPath(keeper, true));
        }
        f.t.platform->defaults->setBool(storedOn, keys::ClipboardEnabled);
        f.t.relaunch();
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        if (!storedOn) {
            delegate.buildStatusMenu(false);
            auto& menu = *delegate.mainMenu->itemWithTitle("Clipboard")->submenu;
            delegate.performAction(*menu.itemWithTitle("Enable"));
        }
        f.copyText("typed in the keeper");
        auto* timer = dynamic_cast<platform::testing::ManualTimer*>(delegate.clipboardTimer.get());
        ASSERT_TRUE(timer && timer->fire());
        EXPECT_EQ(delegate.clipboardModel.clipboardData, History{});
        EXPECT_EQ(f.storedHistory().value_or(History{}), History{});
    }
}

TEST(ClipboardMonitor, ACopyWhileOffNeverReachesTheStoreFile) {
    MonitorFixture f;
    f.copyText("kept");
    f.tick();
    f.choose("Enable");
    ASSERT_FALSE(f.delegate.clipboardModel.isClipboardEnabled);
    f.copyText("while off");
    f.delegate.pollClipboard();
    EXPECT_EQ(f.history(), History{"kept"});
    EXPECT_EQ(f.storedHistory(), History{"kept"});
}

} // namespace
