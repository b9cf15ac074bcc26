#include "wayland/DataControlServer.h"
#include "wayland/WaylandSupport.h"

#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandPasteboard.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace platform::wayland {
void PrintTo(DataControlFamily family, std::ostream* out) {
    const char* names[] = {"none", "wlr", "ext"};
    *out << names[static_cast<int>(family)];
}
} // namespace platform::wayland

namespace {

using platform::wayland::DataControlFamily;
using platform::wayland::WaylandConnection;
using platform::wayland::WaylandPasteboard;

struct Announced {
    const char* name;
    bool alsoWlr; // the wlroots manager announced first, beside the standard one
};

class WlExtDataControl : public ::testing::TestWithParam<Announced> {};

// The clipboard through the standard data control of a compositor that offers it, and prefers it
// to the wlroots one when both are there: the compositor's offers are read (the primary
// selection announced beside them is not taken for the clipboard), each change is seen, and
// copy-back and clearing set selections the compositor reads.
TEST_P(WlExtDataControl, TheClipboardReadsSeesChangesAndSetsTheSelection) {
    wl::DataControlServer server(GetParam().alsoWlr);
    ASSERT_FALSE(server.socket().empty()) << "no socket for the test's compositor";
    server.offerSelection({{"text/plain;charset=utf-8", "from the compositor"},
                           {"text/html", "<b>from</b> the compositor"}});

    auto session = std::make_shared<WaylandConnection>(server.socket());
    ASSERT_TRUE(session->isConnected());
    EXPECT_EQ(session->dataControlFamily(), DataControlFamily::ext);
    auto board = std::make_unique<WaylandPasteboard>(session, server.socket());
    ASSERT_TRUE(board->isAvailable());
    EXPECT_TRUE(board->isLinked());
    int told = 0;
    EXPECT_TRUE(board->setChangeHandler([&] { ++told; }));

    EXPECT_EQ(board->string(), "from the compositor");
    EXPECT_TRUE(board->hasRichText());
    EXPECT_FALSE(board->isMarkedSecret());

    // A change is an event: seen without asking, and read anew.
    long count = board->changeCount();
    server.offerSelection(
        {{"text/plain", "a second copy"}, {"x-kde-passwordManagerHint", "secret"}});
    ASSERT_TRUE(wl::waitUntil([&] { return board->changeCount() != count && told > 0; }));
    EXPECT_EQ(board->string(), "a second copy");
    EXPECT_TRUE(board->isMarkedSecret());
    EXPECT_FALSE(board->hasRichText());

    // Copy-back: the compositor reads the program's text from its source.
    board->setString("copied back \xc3\xa9");
    ASSERT_TRUE(wl::waitUntil([&] { return server.setSelections().size() == 1; }));
    EXPECT_EQ(server.setSelections()[0], "copied back \xc3\xa9");
    EXPECT_EQ(board->string(), "copied back \xc3\xa9");

    // Another change of the compositor ends the program's selection.
    count = board->changeCount();
    server.offerSelection({{"text/plain;charset=utf-8", "a third copy"}});
    ASSERT_TRUE(wl::waitUntil([&] { return board->string() == "a third copy"; }));
    EXPECT_NE(board->changeCount(), count);

    // Clearing sets an empty selection.
    board->clearContents();
    ASSERT_TRUE(wl::waitUntil([&] { return server.setSelections().size() == 2; }));
    EXPECT_EQ(server.setSelections()[1], std::nullopt);
    EXPECT_EQ(board->string(), std::nullopt);

    EXPECT_FALSE(server.wlrBound()) << "the wlroots manager was bound beside the standard one";
    EXPECT_TRUE(session->isConnected());
    EXPECT_TRUE(board->isLinked());
    board.reset();
    EXPECT_TRUE(session->roundtrip());
}

INSTANTIATE_TEST_SUITE_P(Table, WlExtDataControl,
                         ::testing::Values(Announced{"StandardOnly", false},
                                           Announced{"BothWlrFirst", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
