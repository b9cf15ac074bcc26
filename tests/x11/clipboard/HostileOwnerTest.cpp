// Clipboard owners that try to stall or bloat the program: a plain xcb client (the helper
// tolvane_test_hostile_owner) that sends a text in slow pieces, offers a hundred thousand forms, or
// sends sixty megabytes; the program's real Qt pasteboard and poll read it.

#include "app/AppDelegate.h"
#include "platform/qt/QtPasteboard.h"
#include "platform/qt/QtPasteboardSelection.h"
#include "platform/testing/ManualTimers.h"
#include "settings/PreferenceKeys.h"
#include "support/TestPlatform.h"
#include "x11/clipboard/ClipboardMonitor.h"
#include "x11/clipboard/ClipboardOwner.h"
#include "x11/support/X11Support.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using History = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// How the hostile owner behaves.
struct Hostility {
    std::string mode;        // "pieces" (a text in pieces) or "forms" (a long list of forms)
    std::size_t size = 0;    // bytes of the text
    std::size_t piece = 0;   // bytes a piece
    int pieceDelayMs = 0;    // wait before each piece
    std::size_t forms = 0;   // extra forms listed besides the text
    std::string formsPrefix; // their names begin so, each offer its own
};

QStringList arguments(const Hostility& h) {
    return {QString::fromStdString(h.mode),
            QString::number(h.size),
            QString::number(h.piece),
            QString::number(h.pieceDelayMs),
            QString::number(h.forms),
            QString::fromStdString(h.formsPrefix.empty() ? "-" : h.formsPrefix)};
}

// The child process holding the clipboard.
class HostileOwner {
public:
    explicit HostileOwner(const Hostility& h) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QString(TOLVANE_HOSTILE_OWNER_HELPER), arguments(h));
        ready_ = fx::waitUntil(
                     [&] {
                         out_ += process_.readAllStandardOutput().toStdString();
                         return out_.find("READY\n") != std::string::npos ||
                                process_.state() == QProcess::NotRunning;
                     },
                     30000) &&
                 process_.state() != QProcess::NotRunning;
    }
    ~HostileOwner() {
        process_.kill();
        process_.waitForFinished(3000);
    }
    bool ready() const { return ready_; }
    // Pieces sent so far, as the owner last reported.
    long piecesSent() {
        out_ += process_.readAllStandardOutput().toStdString();
        const auto at = out_.rfind("PIECES ");
        return at == std::string::npos ? 0 : std::atol(out_.c_str() + at + 7);
    }

private:
    QProcess process_;
    std::string out_;
    bool ready_ = false;
};

// Kilobytes of this process's resident memory: now, and at its peak since the last reset.
long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return -1;
}
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The program's clipboard monitor on the real X11 clipboard, recording on, with the poll ticked
// by the test and any window in front counting as an application no entry describes.
struct Monitor {
    testing_support::TestPlatform t;
    std::shared_ptr<platform::qtbackend::QtPasteboard> pasteboard =
        std::make_shared<platform::qtbackend::QtPasteboard>();
    std::unique_ptr<AppDelegate> delegate;

    Monitor() {
        t.platform->pasteboard = pasteboard;
        clip::frontIsAnUnknownApplication(t);
        delegate = std::make_unique<AppDelegate>();
        clip::enableFromTheMenu(*delegate);
    }
    ~Monitor() { QGuiApplication::clipboard()->clear(); }

    // The change count once the changes made so far (an earlier owner's exit among them) have
    // been told.
    long settledCount() {
        fx::settle(150);
        return pasteboard->changeCount();
    }
    bool changedSince(long from) {
        return fx::waitUntil([&] { return pasteboard->changeCount() > from; }, 10000);
    }
    // One tick of the poll; how long the main thread was held.
    Clock::duration tick() {
        const auto start = Clock::now();
        if (delegate->clipboardTimer)
            static_cast<platform::testing::ManualTimer&>(*delegate->clipboardTimer).fire();
        return Clock::now() - start;
    }
    const History& history() const { return delegate->clipboardModel.clipboardData; }
    History storedHistory() const { return clip::storedHistory(t); }
    // A plain copy by another program after the hostile one: it must be recorded and stored.
    void expectALaterCopyRecorded(const std::string& text) {
        const long before = settledCount();
        clip::Xclip copy(text);
        ASSERT_TRUE(changedSince(before));
        // xclip may take the clipboard a moment after an earlier owner's exit was told.
        EXPECT_TRUE(fx::waitUntil([&] {
            tick();
            return !history().empty() && history().front() == text;
        }));
        const History stored = storedHistory();
        ASSERT_FALSE(stored.empty());
        EXPECT_TRUE(stored.front() == text) << "the later copy never reached the store file";
    }
};

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// An owner sending a piece every 90 ms: the whole read has one deadline, so the main thread is
// held about that long and not for as long as the owner keeps sending.
TEST(ClipHostileOwner, PiecesSentSlowlyHoldTheMainThreadForOneDeadlineOnly) {
    if (!fx::haveDisplay())
        GTEST_SKIP() << "needs an X server";
    Monitor m;
    const long before = m.settledCount();
    HostileOwner owner({"pieces", 100 * 1000, 1000, 90, 0, ""});
    ASSERT_TRUE(owner.ready());
    ASSERT_TRUE(m.changedSince(before));
    const auto held = m.tick();
    RecordProperty("held_ms", static_cast<int>(milliseconds(held)));
    EXPECT_LT(milliseconds(held), 1000.0) << "the owner held the main thread";
    EXPECT_LE(owner.piecesSent(), 3) << "the reader waited for piece after piece";
    EXPECT_TRUE(m.history().empty());
    // Nothing more is asked of that owner for this change.
    const auto again = Clock::now();
    EXPECT_FALSE(m.pasteboard->string());
    EXPECT_LT(milliseconds(Clock::now() - again), 50.0);
    m.expectALaterCopyRecorded("after the slow owner");
}

// Offers of a hundred thousand forms each are refused, and cost no memory that stays.
TEST(ClipHostileOwner, AHundredThousandFormsAreARefusalThatKeepsNothing) {
    if (!fx::haveDisplay())
        GTEST_SKIP() << "needs an X server";
    Monitor m;
    long kept = -1;
    for (int offer = 0; offer < 4; ++offer) {
        SCOPED_TRACE(offer);
        const long before = m.settledCount();
        HostileOwner owner(
            {"forms", 64, 0, 0, 100000, "TOLVANE_TEST_FORM_" + std::to_string(offer) + "_"});
        ASSERT_TRUE(owner.ready());
        ASSERT_TRUE(m.changedSince(before));
        const auto held = m.tick();
        EXPECT_LT(milliseconds(held), 1000.0);
        EXPECT_TRUE(m.history().empty()) << "an offer of 100,000 forms was taken";
        if (offer == 0)
            kept = statusKb("VmRSS:");
    }
    RecordProperty("kept_kB", static_cast<int>(statusKb("VmRSS:") - kept));
    // Three more offers after the first: each kept every name before (about 25 MB).
    EXPECT_LT(statusKb("VmRSS:") - kept, 8 * 1024) << "the offers' forms stayed in memory";
    m.expectALaterCopyRecorded("after the long offers");
}

// Sixty megabytes sent in pieces as fast as the reader takes them: never more than the cap in
// flight, none of it kept, and later copies still reach the store file.
TEST(ClipHostileOwner, SixtyMegabytesAreRefusedWithMemoryBoundedAndLaterCopiesKept) {
    if (!fx::haveDisplay())
        GTEST_SKIP() << "needs an X server";
    Monitor m;
    m.expectALaterCopyRecorded("before the large copies");
    const long start = statusKb("VmRSS:");
    long peak = 0;
    for (int copy = 0; copy < 3; ++copy) {
        SCOPED_TRACE(copy);
        const long before = m.settledCount();
        HostileOwner owner({"pieces", 60u << 20, 256u << 10, 0, 0, ""});
        ASSERT_TRUE(owner.ready());
        ASSERT_TRUE(m.changedSince(before));
        resetPeak();
        const long ready = statusKb("VmHWM:");
        const auto held = m.tick();
        peak = std::max(peak, statusKb("VmHWM:") - ready);
        EXPECT_LT(milliseconds(held), 1000.0);
        EXPECT_TRUE(m.history().front() == "before the large copies") << "a large copy was kept";
    }
    RecordProperty("peak_kB", static_cast<int>(peak));
    RecordProperty("kept_kB", static_cast<int>(statusKb("VmRSS:") - start));
    // The reader keeps at most 8 MB of a form in flight, and refuses the rest.
    EXPECT_LT(peak, 12 * 1024) << "kB in flight for one read";
    EXPECT_LT(statusKb("VmRSS:") - start, 16 * 1024) << "kB kept after the reads";
    m.expectALaterCopyRecorded("after the large copies");
}

// Owners that answer the list of forms and the text asked together in unusual ways: the list in
// pieces while the text comes at once, a text in pieces whose owner takes the deletion of any
// property as the go-ahead, and an owner that answers the list only, or dies before the text.
// Each copy is read whole or not at all, and the next plain copy is recorded.
TEST(ClipHostileOwner, OwnersAnsweringTheFormsAndTheTextUnusually) {
    if (!fx::haveDisplay())
        GTEST_SKIP() << "needs an X server";
    struct Case {
        Hostility hostility;
        bool recorded; // the text is kept whole
    };
    const Case cases[] = {
        {{"list-pieces", 64, 64, 0, 300, "TOLVANE_TEST_LISTED_"}, true},
        {{"any-delete", 100 * 1000, 1000, 0, 0, ""}, true},
        {{"list-only", 64, 0, 0, 0, ""}, false},
        {{"list-exit", 64, 0, 0, 0, ""}, false},
    };
    Monitor m;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostility.mode);
        m.expectALaterCopyRecorded("before " + c.hostility.mode);
        const long before = m.settledCount();
        HostileOwner owner(c.hostility);
        ASSERT_TRUE(owner.ready());
        ASSERT_TRUE(m.changedSince(before));
        m.tick();
        ASSERT_FALSE(m.history().empty());
        if (c.recorded) {
            EXPECT_EQ(m.history().front(), std::string(c.hostility.size, 'z'));
            EXPECT_FALSE(m.pasteboard->hasRichText());
        } else {
            EXPECT_EQ(m.history().front(), "before " + c.hostility.mode);
        }
    }
    m.expectALaterCopyRecorded("after the unusual owners");
}

} // namespace
