// Clipboard owners that try to stall or bloat the program: a plain xcb client (run as a child of
// this test program) that sends a text in slow pieces, offers a hundred thousand forms, or sends
// sixty megabytes; the program's real Qt pasteboard and poll read it.

#include "app/AppDelegate.h"
#include "clip_Support.h"
#include "fx_Support.h"
#include "platform/qt/QtPasteboard.h"
#include "platform/qt/QtPasteboardSelection.h"
#include "platform/testing/ManualTimers.h"
#include "settings/PreferenceKeys.h"
#include "support/TestPlatform.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using History = std::vector<std::string>;
using Clock = std::chrono::steady_clock;
constexpr const char* HostileVariable = "TOLVANE_CLIP_HOSTILE";

// How the hostile owner behaves.
struct Hostility {
    std::string mode;        // "pieces" (a text in pieces) or "forms" (a long list of forms)
    std::size_t size = 0;    // bytes of the text
    std::size_t piece = 0;   // bytes a piece
    int pieceDelayMs = 0;    // wait before each piece
    std::size_t forms = 0;   // extra forms listed besides the text
    std::string formsPrefix; // their names begin so, each offer its own
};

std::string describe(const Hostility& h) {
    std::ostringstream out;
    out << h.mode << ' ' << h.size << ' ' << h.piece << ' ' << h.pieceDelayMs << ' ' << h.forms
        << ' ' << (h.formsPrefix.empty() ? "-" : h.formsPrefix);
    return out.str();
}

// The child process holding the clipboard.
class HostileOwner {
public:
    explicit HostileOwner(const Hostility& h) {
        QStringList env = QProcess::systemEnvironment();
        env << QString("%1=%2").arg(HostileVariable, QString::fromStdString(describe(h)));
        process_.setEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(),
                       {"--gtest_filter=ClipHostileChild.Owner"});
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
        platform::RunningApplication front;
        front.processIdentifier = 1;
        t.workspace.applications = {front};
        t.workspace.frontmostIndex = 0;
        delegate = std::make_unique<AppDelegate>();
        delegate->buildStatusMenu(false);
        auto& menu = *delegate->mainMenu->itemWithTitle("Clipboard")->submenu;
        delegate->performAction(*menu.itemWithTitle("Enable"));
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
    History storedHistory() const {
        platform::UserDefaults file(t.preferencesFile());
        const auto data = file.dataForKey(keys::ClipboardContent);
        const auto value = data ? platform::plist::decode(*data) : std::nullopt;
        return value ? DVClipboard::decodeHistory(*value).value_or(History{}) : History{};
    }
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

} // namespace

// ---- The hostile owner itself: a bare xcb client.

namespace {

struct Child {
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
    xcb_atom_t clipboard = 0, targets = 0, utf8 = 0, incr = 0;
    std::vector<xcb_atom_t> extra;
    Hostility h;
    std::string text;
    long pieces = 0;

    xcb_atom_t intern(const std::string& name) {
        auto* reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : 0;
        std::free(reply);
        return atom;
    }
    void notify(const xcb_selection_request_event_t& r, xcb_atom_t property) {
        xcb_selection_notify_event_t n{};
        n.response_type = XCB_SELECTION_NOTIFY;
        n.time = r.time;
        n.requestor = r.requestor;
        n.selection = r.selection;
        n.target = r.target;
        n.property = property;
        xcb_send_event(c, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<char*>(&n));
    }
};

// A transfer in pieces under way: the requestor's deletion of the property asks for the next.
struct Transfer {
    xcb_window_t requestor = 0;
    xcb_atom_t property = 0;
    std::size_t sent = 0;
    bool done = false;
    bool wanted = false;
    Clock::time_point due;
};

} // namespace

TEST(ClipHostileChild, Owner) {
    const char* description = std::getenv(HostileVariable);
    if (!description)
        GTEST_SKIP() << "only run as a hostile clipboard owner";
    Child x;
    {
        std::istringstream in(description);
        in >> x.h.mode >> x.h.size >> x.h.piece >> x.h.pieceDelayMs >> x.h.forms >> x.h.formsPrefix;
    }
    x.c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(x.c));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data;
    x.window = xcb_generate_id(x.c);
    xcb_create_window(x.c, XCB_COPY_FROM_PARENT, x.window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    x.clipboard = x.intern("CLIPBOARD");
    x.targets = x.intern("TARGETS");
    x.utf8 = x.intern("UTF8_STRING");
    x.incr = x.intern("INCR");
    {
        // All the names asked at once, then all the answers.
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (std::size_t i = 0; i < x.h.forms; ++i) {
            const std::string name = x.h.formsPrefix + std::to_string(i);
            cookies.push_back(
                xcb_intern_atom(x.c, 0, static_cast<uint16_t>(name.size()), name.c_str()));
        }
        for (auto cookie : cookies) {
            auto* reply = xcb_intern_atom_reply(x.c, cookie, nullptr);
            if (reply)
                x.extra.push_back(reply->atom);
            std::free(reply);
        }
    }
    x.text.assign(x.h.size, 'z');
    xcb_set_selection_owner(x.c, x.window, x.clipboard, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr));
    std::printf("READY\n");
    std::fflush(stdout);

    const pid_t parent = getppid();
    std::vector<Transfer> transfers;
    auto sendPiece = [&](Transfer& t) {
        const std::size_t length = std::min(x.h.piece, x.text.size() - t.sent);
        xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, t.requestor, t.property, x.utf8, 8,
                            static_cast<uint32_t>(length), x.text.data() + t.sent);
        t.sent += length;
        t.done = length == 0;
        t.wanted = false;
        ++x.pieces;
        std::printf("PIECES %ld\n", x.pieces);
        std::fflush(stdout);
    };
    while (getppid() == parent && !xcb_connection_has_error(x.c)) {
        xcb_flush(x.c);
        int wait = 100;
        for (const Transfer& t : transfers)
            if (t.wanted && !t.done)
                wait = std::min<int>(wait,
                                     static_cast<int>(std::max<long>(
                                         0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                t.due - Clock::now())
                                                .count())));
        pollfd fd{xcb_get_file_descriptor(x.c), POLLIN, 0};
        ::poll(&fd, 1, wait);
        while (xcb_generic_event_t* event = xcb_poll_for_event(x.c)) {
            const int type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST) {
                auto& r = *reinterpret_cast<xcb_selection_request_event_t*>(event);
                const xcb_atom_t property = r.property ? r.property : r.target;
                if (r.target == x.targets) {
                    std::vector<xcb_atom_t> list{x.targets, x.utf8};
                    list.insert(list.end(), x.extra.begin(), x.extra.end());
                    xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, r.requestor, property,
                                        XCB_ATOM_ATOM, 32, static_cast<uint32_t>(list.size()),
                                        list.data());
                    x.notify(r, property);
                } else if (r.target == x.utf8 && x.h.mode == "pieces") {
                    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(x.c, r.requestor, XCB_CW_EVENT_MASK, &events);
                    const auto size = static_cast<uint32_t>(x.text.size());
                    xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, r.requestor, property, x.incr,
                                        32, 1, &size);
                    x.notify(r, property);
                    transfers.push_back({r.requestor, property, 0, false, false, {}});
                } else if (r.target == x.utf8) {
                    xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, r.requestor, property, x.utf8,
                                        8, static_cast<uint32_t>(x.text.size()), x.text.data());
                    x.notify(r, property);
                } else {
                    x.notify(r, XCB_ATOM_NONE);
                }
            } else if (type == XCB_PROPERTY_NOTIFY) {
                auto& p = *reinterpret_cast<xcb_property_notify_event_t*>(event);
                for (Transfer& t : transfers)
                    if (!t.done && p.window == t.requestor && p.atom == t.property &&
                        p.state == XCB_PROPERTY_DELETE && !t.wanted) {
                        t.wanted = true;
                        t.due = Clock::now() + std::chrono::milliseconds(x.h.pieceDelayMs);
                    }
            }
            std::free(event);
        }
        for (Transfer& t : transfers)
            if (t.wanted && !t.done && Clock::now() >= t.due)
                sendPiece(t);
    }
    xcb_disconnect(x.c);
}
