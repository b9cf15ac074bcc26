#include "wayland/WaylandSupport.h"

#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandPasteboard.h"
#include "platform/wayland/WaylandToplevels.h"
#include "settings/PreferenceKeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace {

using platform::wayland::WaylandConnection;
using platform::wayland::WaylandPasteboard;

class WlClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        if (!wl::haveSway())
            GTEST_SKIP() << "needs the headless sway of scripts/wayland-session.sh";
        connection = std::make_shared<WaylandConnection>();
        ASSERT_TRUE(connection->isConnected());
        board = std::make_unique<WaylandPasteboard>(connection);
        ASSERT_TRUE(board->isAvailable());
    }
    // Waits for the next change of the clipboard after `count`.
    bool changedAfter(long count) {
        return wl::waitUntil([&] { return board->changeCount() != count; }, 10000);
    }

    std::shared_ptr<WaylandConnection> connection;
    std::unique_ptr<WaylandPasteboard> board;
};

struct CopyCase {
    const char* name;
    std::map<std::string, std::string> types;
    std::optional<std::string> text;
    bool rich;
    bool secret;
};

// Every copy of another client is seen as a change, and read as the X11 clipboard is.
TEST_F(WlClipboard, CopiesOfOtherClientsAreChangesReadWithoutFocus) {
    const std::vector<CopyCase> cases{
        {"plain", {{"text/plain;charset=utf-8", "plain words"}}, "plain words", false, false},
        {"legacy plain", {{"text/plain", "old words"}}, "old words", false, false},
        {"html only", {{"text/html", "<b>bold</b> words"}}, "bold words", true, false},
        {"html beside plain",
         {{"text/html", "<i>x</i>"}, {"text/plain;charset=utf-8", "x plain"}},
         "x plain",
         true,
         false},
        {"password hint",
         {{"text/plain;charset=utf-8", "hunter2"}, {"x-kde-passwordManagerHint", "secret"}},
         "hunter2",
         false,
         true},
        {"hint not secret",
         {{"text/plain;charset=utf-8", "shown"}, {"x-kde-passwordManagerHint", "other"}},
         "shown",
         false,
         false},
        {"image", {{"image/png", "PNG"}}, std::nullopt, false, false},
    };
    std::unique_ptr<wl::Child> copier;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The copier before goes first: its going empties the clipboard, a change of its own.
        copier.reset();
        wl::settle(200);
        const long count = board->changeCount();
        copier = wl::startCopier(c.types);
        ASSERT_TRUE(changedAfter(count));
        EXPECT_EQ(board->isMarkedSecret(), c.secret);
        EXPECT_EQ(board->hasRichText(), c.rich);
        EXPECT_EQ(board->string(), c.text);
    }
}

// The program is told of every change without looking: the compositor sends it.
TEST_F(WlClipboard, EveryChangeIsTold) {
    int told = 0;
    long seen = 0;
    ASSERT_TRUE(board->setChangeHandler([&] {
        ++told;
        seen = board->changeCount();
    }));
    const long count = board->changeCount();
    auto copier = wl::startCopier({{"text/plain;charset=utf-8", "told"}});
    EXPECT_TRUE(wl::waitUntil([&] { return told > 0 && seen > count; }, 10000));
    EXPECT_EQ(board->string(), "told");
    board->setChangeHandler({});
    const int before = told;
    copier.reset();
    wl::settle(300);
    EXPECT_EQ(told, before) << "told after the handler was removed";
}

// A source that never writes costs one wait; the same change is then answered at once.
TEST_F(WlClipboard, ASourceThatNeverWritesCostsOneWait) {
    board->setOwnerTimeout(std::chrono::milliseconds(300));
    const long count = board->changeCount();
    auto copier = wl::startCopier(
        {{"text/plain;charset=utf-8", "never"}, {"x-kde-passwordManagerHint", "secret"}}, true);
    ASSERT_TRUE(changedAfter(count));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(board->isMarkedSecret()) << "an unanswered hint counts as secret";
    EXPECT_EQ(board->string(), std::nullopt);
    EXPECT_EQ(board->string(), std::nullopt);
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_LT(spent, std::chrono::milliseconds(2000));
}

// What the program puts on the clipboard reaches other clients; a clear leaves no text.
TEST_F(WlClipboard, CopyBackAndClearingReachOtherClients) {
    long count = board->changeCount();
    board->setString("copied back \xc3\xa9");
    ASSERT_TRUE(changedAfter(count));
    EXPECT_EQ(board->string(), "copied back \xc3\xa9");
    std::string pasted;
    EXPECT_TRUE(wl::waitUntil(
        [&] {
            // wl-paste asks this process, whose answers need its event loop: it runs beside.
            QProcess paste;
            paste.start("wl-paste", {"--no-newline"});
            wl::waitUntil([&] { return paste.state() == QProcess::NotRunning; }, 5000);
            pasted = paste.readAllStandardOutput().toStdString();
            return pasted == "copied back \xc3\xa9";
        },
        10000))
        << pasted;
    count = board->changeCount();
    board->clearContents();
    ASSERT_TRUE(changedAfter(count));
    EXPECT_EQ(board->string(), std::nullopt);
    QProcess paste;
    paste.start("wl-paste", {"--no-newline"});
    wl::waitUntil([&] { return paste.state() == QProcess::NotRunning; }, 5000);
    EXPECT_TRUE(paste.readAllStandardOutput().isEmpty());
}

// The front application is the activated toplevel's app_id.
TEST_F(WlClipboard, TheFrontApplicationIsTheActivatedToplevel) {
    platform::wayland::WaylandToplevels toplevels(connection);
    ASSERT_TRUE(toplevels.isAvailable());
    testing_support::TempDir dir;
    auto client = wl::startWhiteClient(dir / "presses");
    EXPECT_TRUE(wl::waitUntil(
        [&] { return toplevels.activeWindowClass() == std::string(wl::whiteClientAppId); }, 15000));
    const auto generation = toplevels.activeWindowGeneration();
    client->stop();
    EXPECT_TRUE(wl::waitUntil([&] { return !toplevels.activeWindowClass(); }, 10000));
    EXPECT_NE(toplevels.activeWindowGeneration(), generation);
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The real program, with another application in front, records that application's copy and
// never the one marked secret.
TEST_F(WlClipboard, TheProgramRecordsCopiesOfTheApplicationInFront) {
    testing_support::TempDir dir;
    auto client = wl::startWhiteClient(dir / "presses");
    platform::wayland::WaylandToplevels toplevels(connection);
    ASSERT_TRUE(wl::waitUntil(
        [&] { return toplevels.activeWindowClass() == std::string(wl::whiteClientAppId); }, 15000));
    auto program =
        wl::startProgram(dir, {{keys::ClipboardEnabled, true}}, {}, std::getenv("WAYLAND_DISPLAY"));
    ASSERT_TRUE(program->running());
    wl::settle(1500);
    {
        auto copier = wl::startCopier({{"text/plain;charset=utf-8", "recorded-copy-4711"}});
        wl::settle(2500);
    }
    {
        auto copier = wl::startCopier({{"text/plain;charset=utf-8", "secret-copy-0815"},
                                       {"x-kde-passwordManagerHint", "secret"}});
        wl::settle(2500);
    }
    ASSERT_TRUE(program->running());
    const std::string log = program->stop();
    const std::string stored = fileText(dir / "config/com.drevalo.Tolvane.plist");
    EXPECT_NE(stored.find("recorded-copy-4711"), std::string::npos) << log;
    EXPECT_EQ(stored.find("secret-copy-0815"), std::string::npos);
    EXPECT_TRUE(wl::storedBool(dir, keys::ClipboardEnabled));
}

} // namespace
