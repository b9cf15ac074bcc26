#include "wayland/WaylandSupport.h"

#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandPasteboard.h"
#include "platform/wayland/WaylandToplevels.h"
#include "settings/PreferenceKeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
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

// A copy by another application whose answers are chosen by the copier's options.
std::unique_ptr<wl::Child> startCopierWith(const std::map<std::string, std::string>& types,
                                           std::map<QString, QString> options) {
    QString offered;
    for (const auto& [type, bytes] : types)
        offered += (offered.isEmpty() ? "" : "|") + QString::fromStdString(type + "\t" + bytes);
    options["TOLVANE_COPIER_TYPES"] = offered;
    return std::make_unique<wl::Child>(TOLVANE_WAYLAND_COPIER_HELPER, QStringList{}, options);
}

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

// Peak memory of this process since the last reset, and a reset of it (Linux keeps the peak of
// the resident set in VmHWM until "5" is written to clear_refs).
long peakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}
long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct HostileCase {
    const char* name;
    std::map<std::string, std::string> types;
    std::map<QString, QString> answer; // the copier's options
    std::optional<std::string> text;
};

// Offers built to hurt: each is read within the read's deadline and the size cap, memory stays
// near what the program held before, and the next ordinary copy is seen and read as usual.
TEST_F(WlClipboard, HostileOffersAreBoundedAndTheNextCopyIsRead) {
    board->setOwnerTimeout(std::chrono::milliseconds(500));
    std::string mebibyte;
    for (int i = 0; i < 65536; ++i)
        mebibyte += "0123456789abcdef";
    const std::vector<HostileCase> cases{
        // Far beyond any real offer (and as many as the compositor sends at once); the text
        // comes after every other type.
        {"2000 types, the text last",
         {{"text/plain;charset=utf-8", "late text"}},
         {{"TOLVANE_COPIER_FILLER_TYPES", "2000"}},
         "late text"},
        // A large text written in one plain write, as many sources do: read whole.
        {"1 MiB in one write",
         {{"text/plain;charset=utf-8", "0123456789abcdef"}},
         {{"TOLVANE_COPIER_REPEAT", "65536"}},
         mebibyte},
        // 1 GiB, written as fast as it is read: beyond the cap, refused whole.
        {"1 GiB of text",
         {{"text/plain;charset=utf-8", "endless words "}},
         {{"TOLVANE_COPIER_ENDLESS", "1"}},
         std::nullopt},
        {"1 GiB of formatted text",
         {{"text/html", "<b>endless</b> words "}},
         {{"TOLVANE_COPIER_ENDLESS", "1"}},
         std::nullopt},
        // Still writing when time is up: nothing, as for a source that never writes.
        {"a byte every 20 ms",
         {{"text/plain;charset=utf-8", "slow words"}},
         {{"TOLVANE_COPIER_TRICKLE", "1"}},
         std::nullopt},
        // The pipe's end is the end of the text: what came before it is the text.
        {"closed after half",
         {{"text/plain;charset=utf-8", "half gone!"}},
         {{"TOLVANE_COPIER_EARLY_CLOSE", "1"}},
         "half "},
    };
    std::unique_ptr<wl::Child> copier;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        copier.reset();
        wl::settle(200);
        const long before = residentKilobytes();
        resetPeak();
        long count = board->changeCount();
        copier = startCopierWith(c.types, c.answer);
        ASSERT_TRUE(changedAfter(count));
        ASSERT_TRUE(board->isAvailable()) << "the compositor let go of the clipboard";
        const auto start = std::chrono::steady_clock::now();
        const auto text = board->string();
        EXPECT_TRUE(text == c.text)
            << (text ? text->substr(0, 40) + " (" + std::to_string(text->size()) + " bytes)"
                     : "none");
        EXPECT_FALSE(board->isMarkedSecret());
        EXPECT_TRUE(board->string() == c.text) << "asked again of the same change";
        // One read's deadline at most, with room for a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        // What one read may hold is 8 MiB; the copy of 1 GiB must not come near its size.
        EXPECT_LT(peakKilobytes() - before, 24 * 1024) << "peak over the resident set before";
        EXPECT_LT(residentKilobytes() - before, 8 * 1024) << "kept after the read";

        copier.reset();
        wl::settle(200);
        count = board->changeCount();
        const std::string after = std::string("ordinary copy after ") + c.name;
        copier = wl::startCopier({{"text/plain;charset=utf-8", after}});
        ASSERT_TRUE(changedAfter(count)) << "no change seen after the hostile one";
        EXPECT_EQ(board->string(), after);
    }
}

// An offer of more types than the compositor can send at once makes it drop the connection that
// receives it: the clipboard's own. The program's connection stays, and the clipboard links again
// and reads the next copy.
TEST_F(WlClipboard, AnOfferTooLargeToSendCostsTheClipboardItsLinkForAMoment) {
    const long before = residentKilobytes();
    resetPeak();
    const long count = board->changeCount();
    auto copier = startCopierWith({{"text/plain;charset=utf-8", "after 10000 types"}},
                                  {{"TOLVANE_COPIER_FILLER_TYPES", "10000"}});
    // Read, or the link dropped and made again; either way the program holds no more than it did.
    wl::waitUntil([&] { return board->changeCount() != count || !board->isLinked(); }, 10000);
    wl::settle(1000);
    const auto text = board->string();
    EXPECT_TRUE(!text || *text == "after 10000 types");
    EXPECT_TRUE(connection->isConnected()) << "the program's own connection was dropped";
    EXPECT_TRUE(connection->roundtrip());
    EXPECT_TRUE(board->isAvailable());
    EXPECT_LT(peakKilobytes() - before, 8 * 1024);

    copier.reset();
    wl::settle(200);
    auto next = wl::startCopier({{"text/plain;charset=utf-8", "the next copy"}});
    EXPECT_TRUE(wl::waitUntil([&] { return board->string() == "the next copy"; }, 20000))
        << "the clipboard did not link again";
    EXPECT_TRUE(board->isLinked());
    EXPECT_TRUE(connection->isConnected());
}

// The clipboard's own connection goes to the compositor of the program's connection, whatever
// the environment names: here the environment names weston, which has no data control.
TEST_F(WlClipboard, TheClipboardLinksToTheCompositorOfTheProgramsConnection) {
    if (!wl::haveWeston())
        GTEST_SKIP() << "needs the headless weston of scripts/wayland-session.sh";
    const std::string sway = std::getenv("WAYLAND_DISPLAY");
    auto session = std::make_shared<WaylandConnection>(sway);
    ASSERT_TRUE(session->isConnected());
    qputenv("WAYLAND_DISPLAY", QByteArray::fromStdString(wl::westonDisplay()));
    auto elsewhere = std::make_unique<WaylandPasteboard>(session);
    qputenv("WAYLAND_DISPLAY", QByteArray::fromStdString(sway));
    EXPECT_TRUE(elsewhere->isLinked());
    const long count = elsewhere->changeCount();
    auto copier = wl::startCopier({{"text/plain;charset=utf-8", "seen on sway"}});
    EXPECT_TRUE(wl::waitUntil([&] { return elsewhere->changeCount() != count; }, 10000));
    EXPECT_EQ(elsewhere->string(), "seen on sway");
}

// A clear followed by a text, as the program makes them, is one change of the clipboard for the
// other clients and the program alike, as on X11: no client sees an empty clipboard between.
TEST_F(WlClipboard, AClearFollowedByATextIsOneChange) {
    const long count = board->changeCount();
    board->clearContents();
    board->setString("one change");
    EXPECT_EQ(board->string(), "one change");
    ASSERT_TRUE(changedAfter(count));
    wl::settle(500);
    EXPECT_EQ(board->changeCount(), count + 1);
    EXPECT_EQ(board->string(), "one change");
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
    const std::string stored = wl::fileText(dir / "config/com.drevalo.Tolvane.plist");
    EXPECT_NE(stored.find("recorded-copy-4711"), std::string::npos) << log;
    EXPECT_EQ(stored.find("secret-copy-0815"), std::string::npos);
    EXPECT_TRUE(wl::storedBool(dir, keys::ClipboardEnabled));
}

} // namespace
