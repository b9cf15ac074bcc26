// The clipboard poll on real Qt timers and the real X11 clipboard: it rests while nothing is
// copied, and a copy made while a menu is open is still recorded within the poll's second.

#include "app/AppDelegate.h"
#include "platform/qt/QtPasteboard.h"
#include "platform/qt/QtTimers.h"
#include "support/TestPlatform.h"
#include "x11/clipboard/ClipboardMonitor.h"
#include "x11/clipboard/ClipboardOwner.h"
#include "x11/support/X11Support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

struct LiveMonitor {
    testing_support::TestPlatform t;
    std::shared_ptr<platform::qtbackend::QtTimers> timers =
        std::make_shared<platform::qtbackend::QtTimers>();
    std::shared_ptr<platform::qtbackend::QtPasteboard> pasteboard =
        std::make_shared<platform::qtbackend::QtPasteboard>();
    std::unique_ptr<AppDelegate> delegate;

    LiveMonitor() {
        t.platform->timers = timers;
        t.platform->pasteboard = pasteboard;
        clip::frontIsAnUnknownApplication(t);
        delegate = std::make_unique<AppDelegate>();
        clip::enableFromTheMenu(*delegate);
    }
    ~LiveMonitor() {
        delegate.reset();
        QGuiApplication::clipboard()->clear();
    }
    const std::vector<std::string>& history() const {
        return delegate->clipboardModel.clipboardData;
    }
};

TEST(ClipRestingPoll, NoTimerRunsWhileNothingIsCopiedAndACopyWakesThePoll) {
    if (!fx::haveDisplay())
        GTEST_SKIP() << "needs an X server";
    LiveMonitor m;
    ASSERT_TRUE(m.delegate->clipboardChangesTold);
    // The first look finds nothing new; from then on no timer is left to fire.
    EXPECT_TRUE(fx::waitUntil([&] { return !m.delegate->clipboardTimer; }, 3000));
    fx::settle(1500);
    EXPECT_FALSE(m.delegate->clipboardTimer);
    EXPECT_EQ(m.timers->liveTimerCount(), 0u);

    clip::Xclip copy("woken by the copy");
    ASSERT_TRUE(fx::waitUntil(
        [&] { return !m.history().empty() && m.history().front() == "woken by the copy"; }, 5000));
    EXPECT_TRUE(fx::waitUntil([&] { return m.timers->liveTimerCount() == 0; }, 3000))
        << "the poll did not rest again";
}

TEST(ClipRestingPoll, ACopyMadeWhileAMenuIsOpenIsRecorded) {
    if (!fx::haveDisplay())
        GTEST_SKIP() << "needs an X server";
    LiveMonitor m;
    EXPECT_TRUE(fx::waitUntil([&] { return !m.delegate->clipboardTimer; }, 3000));

    QMenu menu;
    menu.addAction("Clipboard");
    std::optional<clip::Xclip> copy;
    bool recordedWhileOpen = false;
    QTimer::singleShot(300, &menu, [&] { copy.emplace("copied while the menu is open"); });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &menu, [&] {
        if (!m.history().empty() && m.history().front() == "copied while the menu is open") {
            recordedWhileOpen = menu.isVisible();
            menu.close();
        }
    });
    watch.start(50);
    QTimer::singleShot(5000, &menu, [&] { menu.close(); });
    menu.exec(QPoint(300, 300));
    watch.stop();
    EXPECT_TRUE(recordedWhileOpen);
}

} // namespace
