#include "app/AppDelegate.h"
#include "layout/SystemLayout.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/qt/QtPasteboard.h"
#include "platform/x11/X11Desktop.h"
#include "settings/PreferenceKeys.h"
#include "support/FreedesktopRoot.h"
#include "support/TestPlatform.h"
#include "x11/clipboard/ClipboardMonitor.h"
#include "x11/clipboard/ClipboardOwner.h"
#include "x11/support/X11Support.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace {

using History = std::vector<std::string>;

// The program on the real X11 clipboard and the real window list: the Qt pasteboard, the
// workspace that finds the application in front, and a poll ticked by the test.
struct X11Clipboard {
    testing_support::TestPlatform t;
    std::shared_ptr<platform::Workspace> scripted = t.platform->workspace;
    std::shared_ptr<platform::qtbackend::QtPasteboard> pasteboard;
    std::string systemApps = t.dir.makeDir("system/System/Applications");
    std::unique_ptr<AppDelegate> delegate;

    X11Clipboard() {
        auto workspace = std::make_shared<platform::linuxbackend::LinuxWorkspace>();
        auto desktop = std::make_shared<platform::x11::X11Desktop>();
        if (desktop->isAvailable())
            workspace->setDesktopProvider(desktop);
        t.platform->workspace = workspace;
        pasteboard = std::make_shared<platform::qtbackend::QtPasteboard>();
        t.platform->pasteboard = pasteboard;
        delegate = std::make_unique<AppDelegate>();
    }
    ~X11Clipboard() { QGuiApplication::clipboard()->clear(); }

    platform::Menu& menu(const std::string& heading) {
        delegate->buildStatusMenu(false);
        return *delegate->mainMenu->itemWithTitle(heading)->submenu;
    }
    void choose(const std::string& heading, const std::string& title) {
        platform::MenuItem* row = menu(heading).itemWithTitle(title);
        ASSERT_TRUE(row) << title;
        delegate->performAction(*row);
    }
    void enable() {
        choose("Clipboard", "Enable");
        ASSERT_TRUE(delegate->clipboardModel.isClipboardEnabled);
    }
    // Waits for the clipboard to have changed `times` times since `from`.
    bool changedSince(long from, long times = 1) {
        return fx::waitUntil([&] { return pasteboard->changeCount() >= from + times; }, 10000);
    }
    // One tick of the poll, which rests while nothing changed since its last look.
    void tick() {
        ASSERT_TRUE(delegate->clipboardModel.isClipboardEnabled);
        if (!delegate->clipboardTimer) {
            ASSERT_EQ(pasteboard->changeCount(), delegate->lastChangeCount)
                << "a change came while the poll rested";
            return;
        }
        auto* timer = dynamic_cast<platform::testing::ManualTimer*>(delegate->clipboardTimer.get());
        ASSERT_TRUE(timer && timer->fire()) << "the poll is not running";
    }
    const History& history() const { return delegate->clipboardModel.clipboardData; }
    History storedHistory() const { return clip::storedHistory(t); }
};

// A window of another program in front, holding an empty clipboard.
clip::ClipboardOwner frontWindow(const clip::Forms& forms = {}) {
    return clip::ClipboardOwner({forms, "clip-front", "", "", false});
}

TEST(ClipMonitor, ACopyByAnotherProgramIsRecordedWithinOnePoll) {
    if (!fx::haveDisplay())
        GTEST_SKIP() << "needs an X server";
    std::string large;
    while (large.size() < (2u << 20))
        large += "a long line of text that the owner sends in pieces " +
                 std::to_string(large.size()) + "\n";
    struct Case {
        const char* name;
        std::string text, type;
    };
    const std::vector<Case> cases = {
        {"UTF-8 text", "Grüße from xclip", "UTF8_STRING"},
        {"Latin-1 text", "caf\xE9", "STRING"},
        {"two megabytes, sent in pieces", large, "UTF8_STRING"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        X11Clipboard x;
        auto front = frontWindow();
        ASSERT_TRUE(front.ready());
        x.enable();
        const long before = x.pasteboard->changeCount();
        clip::Xclip copy(c.text, c.type);
        ASSERT_TRUE(x.changedSince(before));
        x.tick();
        ASSERT_EQ(x.history().size(), 1u);
        EXPECT_EQ(x.history()[0], c.type == "STRING" ? std::string("caf\xC3\xA9") : c.text);
        EXPECT_EQ(x.storedHistory(), x.history());
        const std::size_t requests = x.pasteboard->ownerRequests();
        x.tick();
        x.delegate->buildStatusMenu(false);
        EXPECT_EQ(x.pasteboard->ownerRequests(), requests)
            << "an unchanged clipboard is not asked again";
    }
}

TEST(ClipMonitor, SeveralCopiesWithinOnePollRecordTheLastAndSwitchingOnRecordsNothingThere) {
    if (!fx::haveDisplay())
        GTEST_SKIP() << "needs an X server";
    X11Clipboard x;
    auto front = frontWindow({{"text/plain", "there before"}});
    ASSERT_TRUE(front.ready());
    fx::waitUntil([&] { return x.pasteboard->changeCount() > 0; });
    x.enable();
    x.tick();
    EXPECT_TRUE(x.history().empty()) << "the text on the clipboard when recording began";

    const long before = x.pasteboard->changeCount();
    for (const char* text : {"one", "two", "three"})
        ASSERT_TRUE(front.copy({{"text/plain", text}}));
    ASSERT_TRUE(x.changedSince(before, 3));
    x.tick();
    EXPECT_EQ(x.history(), History{"three"});
}

TEST(ClipMonitor, ACopyBackIsServedWholeToOtherProgramsAndRecordsNothing) {
    if (!fx::haveDisplay())
        GTEST_SKIP() << "needs an X server";
    X11Clipboard x;
    auto front = frontWindow();
    ASSERT_TRUE(front.ready());
    x.enable();
    const std::string first =
        "first entry\twith a tab\nand a second line that makes it longer than "
        "fifty characters";
    for (const std::string& text : {first, std::string("second entry")}) {
        const long before = x.pasteboard->changeCount();
        ASSERT_TRUE(front.copy({{"text/plain", text}}));
        ASSERT_TRUE(x.changedSince(before));
        x.tick();
    }
    ASSERT_EQ(x.history(), (History{"second entry", first}));

    x.choose("Clipboard", AppDelegate::historyRowTitle(first));
    EXPECT_EQ(clip::readByOtherProgram(), first);
    x.tick();
    EXPECT_FALSE(x.delegate->didClickClipboard);
    x.tick();
    EXPECT_EQ(x.history(), (History{"second entry", first})) << "order and entries unchanged";
    EXPECT_EQ(x.pasteboard->ownerRequests(), 2u * 2u) << "only the two copies were read";
}

TEST(ClipMonitor, ABlacklistedApplicationInFrontAndASecretCopyAreSkipped) {
    if (!fx::haveDisplay())
        GTEST_SKIP() << "needs an X server";
    X11Clipboard x;
    // On this desktop an application is a desktop entry; the vault's window is matched to its
    // entry by its window class.
    x.t.platform->locations = testing_support::freedesktopLayout(x.t.dir.path());
    const std::string entry = testing_support::writeDesktopEntry(
        x.t.dir, "system/usr/share/applications/org.example.Vault.desktop",
        "Name=Vault\nExec=/usr/bin/vault\nStartupWMClass=TolvaneVault\n");
    char real[PATH_MAX];
    ASSERT_TRUE(::realpath(entry.c_str(), real));
    x.delegate->performAction(
        *x.menu("Clipboard").itemWithTitle("Blacklist Apps")->submenu->itemWithTitle("Vault"));
    ASSERT_TRUE(
        x.delegate->clipboardModel.isBlacklisted(platform::Url::fileURLWithPath(real, false)));
    x.enable();

    {
        clip::ClipboardOwner vault(
            {{{"text/plain", "copied in the vault"}}, "clip-vault", "TolvaneVault", "", false});
        ASSERT_TRUE(vault.ready());
        ASSERT_TRUE(fx::waitUntil([&] {
            const auto front = x.t.platform->workspace->frontmostApplication();
            return front && front->bundleURL && front->bundleURL->path() == real;
        })) << "the vault's window is not the frontmost application";
        x.tick();
        EXPECT_TRUE(x.history().empty());
    }
    {
        auto front =
            frontWindow({{"text/plain", "hunter2"}, {"x-kde-passwordManagerHint", "secret"}});
        ASSERT_TRUE(front.ready());
        ASSERT_TRUE(fx::waitUntil([&] {
            const auto app = x.t.platform->workspace->frontmostApplication();
            return app && app->processIdentifier == front.pid();
        }));
        x.tick();
        EXPECT_TRUE(x.history().empty());
        const long before = x.pasteboard->changeCount();
        ASSERT_TRUE(front.copy({{"text/plain", "copied in the vault"}}));
        ASSERT_TRUE(x.changedSince(before));
        x.tick();
    }
    EXPECT_EQ(x.history(), History{"copied in the vault"})
        << "the same text copied in another application is recorded";
    EXPECT_EQ(x.storedHistory(), History{"copied in the vault"})
        << "nothing skipped reached the file";
}

TEST(ClipMonitor, AnOwnerThatNeverAnswersCostsOneBoundedWaitAndThePollGoesOn) {
    if (!fx::haveDisplay())
        GTEST_SKIP() << "needs an X server";
    X11Clipboard x;
    x.pasteboard->setOwnerTimeout(std::chrono::milliseconds(300));
    auto front = frontWindow();
    ASSERT_TRUE(front.ready());
    x.enable();
    long before = x.pasteboard->changeCount();
    clip::ClipboardOwner hung({{}, "", "", "", true});
    ASSERT_TRUE(hung.ready());
    ASSERT_TRUE(x.changedSince(before));
    x.tick();
    EXPECT_TRUE(x.history().empty());
    // The forms and the text, asked at once: one wait for both.
    EXPECT_EQ(x.pasteboard->ownerRequests(), 2u);
    EXPECT_FALSE(x.pasteboard->string());
    EXPECT_FALSE(x.pasteboard->hasRichText());
    x.delegate->stripClipboardFormatting();
    x.delegate->buildStatusMenu(false);
    EXPECT_EQ(x.pasteboard->ownerRequests(), 2u) << "the hung owner was asked again";

    before = x.pasteboard->changeCount();
    ASSERT_TRUE(front.copy({{"text/plain", "after the hang"}}));
    ASSERT_TRUE(x.changedSince(before));
    x.tick();
    EXPECT_EQ(x.history(), History{"after the hang"});
}

// Putting a text back is one change of owner, read back without asking anyone; a clear alone
// still empties the clipboard.
TEST(ClipMonitor, AClearAndATextAreOneChangeAndAClearAloneEmptiesTheClipboard) {
    if (!fx::haveDisplay())
        GTEST_SKIP() << "needs an X server";
    X11Clipboard x;
    auto front = frontWindow({{"text/plain", "theirs"}});
    ASSERT_TRUE(front.ready());
    ASSERT_TRUE(x.changedSince(0));
    ASSERT_EQ(x.pasteboard->string(), "theirs");
    const std::size_t requests = x.pasteboard->ownerRequests();

    const long before = x.pasteboard->changeCount();
    x.pasteboard->clearContents();
    x.pasteboard->setString("ours");
    EXPECT_EQ(clip::readByOtherProgram(), "ours");
    EXPECT_EQ(x.pasteboard->changeCount(), before + 1);
    EXPECT_EQ(x.pasteboard->string(), "ours");
    EXPECT_FALSE(x.pasteboard->hasRichText());
    EXPECT_EQ(x.pasteboard->ownerRequests(), requests) << "our own text was asked for";

    x.pasteboard->clearContents();
    EXPECT_FALSE(x.pasteboard->string());
    EXPECT_GT(x.pasteboard->changeCount(), before + 1);
    EXPECT_TRUE(clip::readByOtherProgram().empty());
}

TEST(ClipClearFormatting, RichTextFromAnotherProgramBecomesItsPlainTextOnly) {
    if (!fx::haveDisplay())
        GTEST_SKIP() << "needs an X server";
    struct Case {
        const char* name;
        clip::Forms forms;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"HTML and RTF beside plain text",
         {{"text/html", "<b>Rich</b> <i>text</i>"},
          {"text/rtf", "{\\rtf1 {\\b Rich} text}"},
          {"text/plain", "Rich text"}},
         "Rich text"},
        {"HTML alone", {{"text/html", "<p>Only <u>HTML</u> here</p>"}}, "Only HTML here"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        X11Clipboard x;
        auto owner = frontWindow(c.forms);
        ASSERT_TRUE(owner.ready());
        ASSERT_TRUE(fx::waitUntil([] { return clip::offeredTypes().contains("text/html"); }));
        x.choose("Clear Clipboard Formatting", "Clear Now");
        const QStringList types = clip::offeredTypes();
        EXPECT_FALSE(types.contains("text/html")) << types.join(' ').toStdString();
        EXPECT_FALSE(types.contains("text/rtf"));
        EXPECT_TRUE(types.contains("UTF8_STRING"));
        EXPECT_EQ(clip::readByOtherProgram(), c.text);
    }
}

TEST(ClipClearFormatting, AutomaticClearingConvertsAtOnceAndNeverTouchesAnImageOrPlainText) {
    if (!fx::haveDisplay())
        GTEST_SKIP() << "needs an X server";
    X11Clipboard x;
    auto owner = frontWindow({{"text/html", "<h1>Heading</h1>"}, {"text/plain", "Heading"}});
    ASSERT_TRUE(owner.ready());
    ASSERT_TRUE(fx::waitUntil([] { return clip::offeredTypes().contains("text/html"); }));
    x.choose("Clear Clipboard Formatting", "Automatically Clear");
    EXPECT_FALSE(clip::offeredTypes().contains("text/html")) << "converted without a tick";
    EXPECT_FALSE(x.menu("Clear Clipboard Formatting").itemWithTitle("Clear Now")->enabled);
    auto* timer = dynamic_cast<platform::testing::ManualTimer*>(
        x.delegate->autoClearClipboardFormattingTimer.get());
    ASSERT_TRUE(timer);

    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    for (const clip::Forms& untouched :
         {clip::Forms{{"image/png", png}}, clip::Forms{{"text/plain", "plain words"}}}) {
        const long before = x.pasteboard->changeCount();
        ASSERT_TRUE(owner.copy(untouched));
        ASSERT_TRUE(x.changedSince(before));
        const long changed = x.pasteboard->changeCount();
        timer->fire();
        timer->fire();
        EXPECT_EQ(x.pasteboard->changeCount(), changed) << "the clipboard was rewritten";
        EXPECT_TRUE(clip::offeredTypes().contains(QString::fromStdString(untouched[0].first)));
    }
}

} // namespace
