#include "ClipboardFixture.h"
#include "app/AppDelegate.h"
#include "settings/DVClearClipboardFormatting.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using clipboard_tests::ClipboardFixture;

platform::Menu& formattingMenu(AppDelegate& delegate) {
    delegate.buildStatusMenu(false);
    return *delegate.mainMenu->itemWithTitle("Clear Clipboard Formatting")->submenu;
}

std::string clipboardText() {
    return QGuiApplication::clipboard()->text().toStdString();
}

TEST(ClearClipboardFormatting, ClearNowLeavesOnlyThePlainTextOfFormattedText) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> forms;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"HTML beside plain text",
         {{"text/html", "<b>Big</b> <i>news</i>"}, {"text/plain", "Big news"}},
         "Big news"},
        {"RTF beside plain text",
         {{"text/rtf", "{\\rtf1 {\\b Bold}}"}, {"text/plain", "Bold"}},
         "Bold"},
        {"HTML alone",
         {{"text/html", "<p>Only <span style='color:red'>HTML</span></p>"}},
         "Only HTML"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClipboardFixture f;
        AppDelegate delegate;
        f.copy(c.forms);
        delegate.performAction(*formattingMenu(delegate).itemWithTitle("Clear Now"));
        EXPECT_EQ(f.formats(), QStringList{"text/plain"});
        EXPECT_EQ(clipboardText(), c.text);
    }
}

TEST(ClearClipboardFormatting, ContentsWithoutUsableRichTextAreNeverTouched) {
    struct Case {
        const char* name;
        std::function<void()> copy;
    };
    const std::vector<Case> cases = {
        {"plain text",
         [] {
             ClipboardFixture::copyText("just text");
         }},
        {"an image",
         [] {
             auto* data = new QMimeData;
             QImage image(4, 4, QImage::Format_RGB32);
             image.fill(Qt::red);
             data->setImageData(image);
             QGuiApplication::clipboard()->setMimeData(data);
         }},
        {"RTF without a plain-text form",
         [] {
             ClipboardFixture::copy({{"text/rtf", "{\\rtf1 x}"}});
         }},
        {"an empty clipboard",
         [] {
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClipboardFixture f;
        AppDelegate delegate;
        c.copy();
        const QStringList before = f.formats();
        const long count = f.pasteboard->changeCount();
        delegate.stripClipboardFormatting();
        EXPECT_EQ(f.pasteboard->changeCount(), count) << "the clipboard was rewritten";
        EXPECT_EQ(f.formats(), before);
    }
}

TEST(ClearClipboardFormatting, TurningAutomaticClearingOnConvertsAtOnceAndGreysClearNow) {
    ClipboardFixture f;
    AppDelegate delegate;
    f.copy({{"text/html", "<h1>Title</h1>"}, {"text/plain", "Title"}});
    platform::Menu& menu = formattingMenu(delegate);
    ASSERT_EQ(menu.numberOfItems(), 3u);
    EXPECT_FALSE(menu.autoenablesItems());
    EXPECT_EQ(menu.itemAtIndex(0).title, "Automatically Clear");
    EXPECT_EQ(menu.itemAtIndex(0).state, 0);
    EXPECT_TRUE(menu.itemAtIndex(1).isSeparator);
    EXPECT_EQ(menu.itemAtIndex(2).title, "Clear Now");
    EXPECT_TRUE(menu.itemAtIndex(2).enabled);

    delegate.performAction(menu.itemAtIndex(0));
    EXPECT_EQ(f.formats(), QStringList{"text/plain"}) << "converted without waiting for a tick";
    EXPECT_TRUE(platform::UserDefaults(f.t.preferencesFile())
                    .boolForKey(keys::AutoClearClipboardFormattingEnabled));
    ASSERT_TRUE(delegate.autoClearClipboardFormattingTimer);
    EXPECT_EQ(delegate.autoClearClipboardFormattingTimer->timeInterval(), 0.5);

    // A later copy is converted by the next tick.
    f.copy({{"text/html", "<u>later</u>"}, {"text/plain", "later"}});
    static_cast<platform::testing::ManualTimer&>(*delegate.autoClearClipboardFormattingTimer)
        .fire();
    EXPECT_EQ(f.formats(), QStringList{"text/plain"});
    EXPECT_EQ(clipboardText(), "later");

    platform::Menu& on = formattingMenu(delegate);
    EXPECT_TRUE(delegate.mainMenu->itemWithTitle("Clear Clipboard Formatting")->isBold());
    EXPECT_EQ(on.itemAtIndex(0).state, 1);
    EXPECT_FALSE(on.itemAtIndex(2).enabled);

    const auto timer = delegate.autoClearClipboardFormattingTimer;
    delegate.performAction(on.itemAtIndex(0));
    EXPECT_FALSE(timer->isValid());
    EXPECT_FALSE(delegate.autoClearClipboardFormattingTimer);
    platform::Menu& off = formattingMenu(delegate);
    EXPECT_FALSE(delegate.mainMenu->itemWithTitle("Clear Clipboard Formatting")->isBold());
    EXPECT_TRUE(off.itemAtIndex(2).enabled);
}

TEST(ClearClipboardFormatting, ALaunchWithTheStoredFlagRestartsTheTimerWithoutConverting) {
    ClipboardFixture f;
    f.t.platform->defaults->setBool(true, keys::AutoClearClipboardFormattingEnabled);
    f.t.relaunch();
    f.copy({{"text/html", "<b>x</b>"}, {"text/plain", "x"}});
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(delegate.autoClearClipboardFormattingTimer &&
                delegate.autoClearClipboardFormattingTimer->isValid());
    EXPECT_EQ(f.formats().size(), 2) << "no conversion at launch";
    delegate.buildStatusMenu(false);
    EXPECT_EQ(f.t.timers.validCount(), 1u) << "a click starts no second timer";
}

} // namespace
