#include "platform/wayland/SwayIpc.h"
#include "platform/wayland/SwayBackground.h"
#include "platform/wayland/SwayTree.h"
#include "platform/wayland/SwayWindowServer.h"
#include "support/TempDir.h"

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

namespace wlb = platform::wayland;

// Trees as sway 1.7 answers GET_TREE (the keys read, from recorded answers): four windows on
// workspace 1, two of them stacked in a vertical split and one floating, the left one focused;
// the same with the upper right one fullscreen; and workspace 2 shown with a window of its own.
const char* const treeNested =
    R"({"id":1,"type":"root","rect":{"x":0,"y":0,"width":1280,"height":800},"name":"root","nodes":[)"
    R"({"id":2147483647,"type":"output","rect":{"x":0,"y":0,"width":1280,"height":800},"name":"__i3)"
    R"(","nodes":[{"id":2147483646,"type":"workspace","rect":{"x":0,"y":0,"width":1280,"height":800)"
    R"(},"name":"__i3_scratch","focus":[],"fullscreen_mode":1}],"focus":[2147483646],"fullscreen_mo)"
    R"(de":0},{"id":3,"type":"output","rect":{"x":0,"y":0,"width":1280,"height":800},"name":"HEADLE)"
    R"(SS-1","nodes":[{"id":4,"type":"workspace","rect":{"x":0,"y":23,"width":1280,"height":777},"n)"
    R"(ame":"1","nodes":[{"id":5,"type":"con","focused":true,"rect":{"x":0,"y":23,"width":640,"heig)"
    R"(ht":777},"name":"White Client","focus":[],"fullscreen_mode":0,"pid":51,"app_id":"org.tolvane)"
    R"(.test.WhiteClient"},{"id":7,"type":"con","rect":{"x":640,"y":23,"width":640,"height":777},"n)"
    R"(ame":null,"nodes":[{"id":6,"type":"con","rect":{"x":640,"y":23,"width":640,"height":389},"na)"
    R"(me":"White Client","focus":[],"fullscreen_mode":0,"pid":60,"app_id":"org.tolvane.test.WhiteC)"
    R"(lient"},{"id":8,"type":"con","rect":{"x":640,"y":412,"width":640,"height":388},"name":"White)"
    R"( Client","focus":[],"fullscreen_mode":0,"pid":108,"app_id":"org.tolvane.test.WhiteClient"}],)"
    R"("focus":[8,6],"fullscreen_mode":0}],"floating_nodes":[{"id":9,"type":"floating_con","rect":{)"
    R"("x":100,"y":123,"width":300,"height":200},"name":"White Client","focus":[],"fullscreen_mode")"
    R"(:0,"pid":113,"app_id":"org.tolvane.test.WhiteClient"}],"focus":[5,9,7],"fullscreen_mode":1}])"
    R"(,"focus":[4],"fullscreen_mode":0,"active":true,"current_workspace":"1"}],"focus":[3],"fullsc)"
    R"(reen_mode":0})";

const char* const treeFull =
    R"({"id":1,"type":"root","rect":{"x":0,"y":0,"width":1280,"height":800},"name":"root","nodes":[)"
    R"({"id":2147483647,"type":"output","rect":{"x":0,"y":0,"width":1280,"height":800},"name":"__i3)"
    R"(","nodes":[{"id":2147483646,"type":"workspace","rect":{"x":0,"y":0,"width":1280,"height":800)"
    R"(},"name":"__i3_scratch","focus":[],"fullscreen_mode":1}],"focus":[2147483646],"fullscreen_mo)"
    R"(de":0},{"id":3,"type":"output","rect":{"x":0,"y":0,"width":1280,"height":800},"name":"HEADLE)"
    R"(SS-1","nodes":[{"id":4,"type":"workspace","rect":{"x":0,"y":23,"width":1280,"height":777},"n)"
    R"(ame":"1","nodes":[{"id":5,"type":"con","rect":{"x":0,"y":23,"width":640,"height":777},"name")"
    R"(:"White Client","focus":[],"fullscreen_mode":0,"pid":51,"app_id":"org.tolvane.test.WhiteClie)"
    R"(nt"},{"id":7,"type":"con","rect":{"x":640,"y":23,"width":640,"height":777},"name":null,"node)"
    R"(s":[{"id":6,"type":"con","focused":true,"rect":{"x":0,"y":0,"width":1280,"height":800},"name)"
    R"(":"White Client","focus":[],"fullscreen_mode":1,"pid":60,"app_id":"org.tolvane.test.WhiteCli)"
    R"(ent"},{"id":8,"type":"con","rect":{"x":640,"y":412,"width":640,"height":388},"name":"White C)"
    R"(lient","focus":[],"fullscreen_mode":0,"pid":108,"app_id":"org.tolvane.test.WhiteClient"}],"f)"
    R"(ocus":[6,8],"fullscreen_mode":0}],"floating_nodes":[{"id":9,"type":"floating_con","rect":{"x)"
    R"(":100,"y":123,"width":300,"height":200},"name":"White Client","focus":[],"fullscreen_mode":0)"
    R"(,"pid":113,"app_id":"org.tolvane.test.WhiteClient"}],"focus":[7,5,9],"fullscreen_mode":1}],")"
    R"(focus":[4],"fullscreen_mode":0,"active":true,"current_workspace":"1"}],"focus":[3],"fullscre)"
    R"(en_mode":0})";

const char* const treeWs2 =
    R"({"id":1,"type":"root","rect":{"x":0,"y":0,"width":1280,"height":800},"name":"root","nodes":[)"
    R"({"id":2147483647,"type":"output","rect":{"x":0,"y":0,"width":1280,"height":800},"name":"__i3)"
    R"(","nodes":[{"id":2147483646,"type":"workspace","rect":{"x":0,"y":0,"width":1280,"height":800)"
    R"(},"name":"__i3_scratch","focus":[],"fullscreen_mode":1}],"focus":[2147483646],"fullscreen_mo)"
    R"(de":0},{"id":3,"type":"output","rect":{"x":0,"y":0,"width":1280,"height":800},"name":"HEADLE)"
    R"(SS-1","nodes":[{"id":4,"type":"workspace","rect":{"x":0,"y":23,"width":1280,"height":777},"n)"
    R"(ame":"1","nodes":[{"id":5,"type":"con","rect":{"x":0,"y":23,"width":640,"height":777},"name")"
    R"(:"White Client","focus":[],"fullscreen_mode":0,"pid":51,"app_id":"org.tolvane.test.WhiteClie)"
    R"(nt"},{"id":7,"type":"con","rect":{"x":640,"y":23,"width":640,"height":777},"name":null,"node)"
    R"(s":[{"id":6,"type":"con","rect":{"x":640,"y":23,"width":640,"height":389},"name":"White Clie)"
    R"(nt","focus":[],"fullscreen_mode":0,"pid":60,"app_id":"org.tolvane.test.WhiteClient"},{"id":8)"
    R"(,"type":"con","rect":{"x":640,"y":412,"width":640,"height":388},"name":"White Client","focus)"
    R"(":[],"fullscreen_mode":0,"pid":108,"app_id":"org.tolvane.test.WhiteClient"}],"focus":[6,8],")"
    R"(fullscreen_mode":0}],"floating_nodes":[{"id":9,"type":"floating_con","rect":{"x":100,"y":123)"
    R"(,"width":300,"height":200},"name":"White Client","focus":[],"fullscreen_mode":0,"pid":113,"a)"
    R"(pp_id":"org.tolvane.test.WhiteClient"}],"focus":[7,5,9],"fullscreen_mode":1},{"id":10,"type")"
    R"(:"workspace","rect":{"x":0,"y":23,"width":1280,"height":777},"name":"2","nodes":[{"id":11,"t)"
    R"(ype":"con","focused":true,"rect":{"x":0,"y":23,"width":1280,"height":777},"name":"White Clie)"
    R"(nt","focus":[],"fullscreen_mode":0,"pid":129,"app_id":"org.tolvane.test.WhiteClient"}],"focu)"
    R"(s":[11],"fullscreen_mode":1}],"focus":[10,4],"fullscreen_mode":0,"active":true,"current_work)"
    R"(space":"2"}],"focus":[3],"fullscreen_mode":0})";

struct TreeCase {
    const char* name;
    const char* json;
    std::vector<long> frontToBack;
    // Layout points and the window sway shows there.
    std::vector<std::pair<std::pair<int, int>, long>> atPoints;
};

class SwayTreeCases : public ::testing::TestWithParam<TreeCase> {};

// Only the shown workspace's windows are listed, the focused one first and the others by how
// recently each was focused (the split's focus order inside it); floating windows and a
// fullscreen one come first at their points.
TEST_P(SwayTreeCases, WindowsOfTheShownWorkspacesFrontToBack) {
    const TreeCase& c = GetParam();
    const auto tree = wlb::parseSwayTree(c.json);
    ASSERT_TRUE(tree);
    std::vector<long> ids;
    for (const auto& w : tree->windows)
        ids.push_back(w.id);
    EXPECT_EQ(ids, c.frontToBack);
    ASSERT_FALSE(tree->windows.empty());
    EXPECT_TRUE(tree->windows.front().focused);
    for (const auto& [point, id] : c.atPoints)
        EXPECT_EQ(tree->windowAt(point.first, point.second), id)
            << point.first << "," << point.second;
    ASSERT_EQ(tree->outputs.size(), 1u);
    EXPECT_EQ(tree->outputs[0].name, "HEADLESS-1");
}

INSTANTIATE_TEST_SUITE_P(
    Recorded, SwayTreeCases,
    ::testing::Values(
        TreeCase{
            "nested_and_floating",
            treeNested,
            {5, 9, 8, 6},
            {{{110, 130}, 9}, {{50, 600}, 5}, {{700, 100}, 6}, {{700, 500}, 8}, {{700, 10}, 0}}},
        TreeCase{
            "fullscreen", treeFull, {6, 8, 5, 9}, {{{110, 130}, 6}, {{1, 1}, 6}, {{1279, 799}, 6}}},
        TreeCase{"second_workspace_shown", treeWs2, {11}, {{{110, 130}, 11}, {{50, 600}, 11}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SwayTree, WhatIsNoTreeIsRefused) {
    for (const char* json :
         {"", "[]", "{\"type\":\"output\"}", "{\"type\":\"root\"", "null", "{\"success\":true}"})
        EXPECT_FALSE(wlb::parseSwayTree(json)) << json;
    // A root without outputs is an empty desktop, not a refusal.
    const auto empty = wlb::parseSwayTree(R"({"type":"root","nodes":[]})");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->windows.empty());
}

TEST(SwayTree, ATreeNestedBeyondAnyLayoutIsCutShort) {
    std::string json =
        R"({"type":"root","nodes":[{"type":"output","name":"A","current_workspace":"1","nodes":[{"type":"workspace","name":"1","nodes":[)";
    const int depth = 500;
    for (int i = 0; i < depth; ++i)
        json += R"({"type":"con","id":)" + std::to_string(100 + i) + R"(,"nodes":[)";
    json += R"({"type":"con","id":7,"rect":{"x":0,"y":0,"width":5,"height":5}})";
    for (int i = 0; i < depth; ++i)
        json += "]}";
    json += "]}]}]}";
    const auto tree = wlb::parseSwayTree(json);
    // Either refused by the reader or read without the buried window: never a crash.
    if (tree) {
        EXPECT_TRUE(tree->windows.empty());
    }
}

// The list the feature reads: every window at the ordinary level, bounds in the program's
// coordinates (origin at the main output's bottom left, y up), its process and app_id.
TEST(SwayWindowSnapshot, ListInGlobalCoordinates) {
    auto tree = std::make_shared<const wlb::SwayTree>(*wlb::parseSwayTree(treeNested));
    const wlb::SwayWindowSnapshot snapshot(tree, 17);
    ASSERT_TRUE(snapshot.windowList());
    const auto& list = *snapshot.windowList();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].number, 5);
    EXPECT_EQ(list[0].layer, 0);
    EXPECT_EQ(list[0].ownerPID, 51);
    EXPECT_EQ(list[0].ownerName, "org.tolvane.test.WhiteClient");
    EXPECT_EQ(list[0].name, "White Client");
    ASSERT_TRUE(list[0].bounds);
    EXPECT_EQ(list[0].bounds->origin.x, 0);
    EXPECT_EQ(list[0].bounds->origin.y, 0);
    EXPECT_EQ(list[0].bounds->size.height, 777);
    // The floating window, 123 px from the top, 200 high: its bottom is 477 px above the bottom.
    ASSERT_TRUE(list[1].bounds);
    EXPECT_EQ(list[1].bounds->origin.y, 800 - 323);
    // The topmost window at a point counted from the bottom left; the bar holds none.
    EXPECT_EQ(snapshot.windowNumberAtPoint({110, 800 - 130}), 9);
    EXPECT_EQ(snapshot.windowNumberAtPoint({700, 795}), 0);
    EXPECT_EQ(snapshot.activationPolicyOf(60), platform::ActivationPolicy::Regular);
    EXPECT_FALSE(snapshot.activationPolicyOf(4242));
    EXPECT_EQ(snapshot.layoutRectOf(9), (wlb::LayoutRect{100, 123, 300, 200}));
}

std::string bytesOf(std::uint32_t type, const std::string& payload) {
    return wlb::ipcMessage(type, payload);
}

struct FramingCase {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::string> payloads; // the whole messages cut out, in order
    bool broken;
};

class IpcFraming : public ::testing::TestWithParam<FramingCase> {};

TEST_P(IpcFraming, MessagesAreCutFromTheStream) {
    const FramingCase& c = GetParam();
    wlb::IpcFramer framer(1024);
    std::vector<std::string> payloads;
    for (const auto& read : c.reads) {
        framer.feed(read.data(), read.size());
        while (auto message = framer.next())
            payloads.push_back(message->payload);
    }
    EXPECT_EQ(payloads, c.payloads);
    EXPECT_EQ(framer.broken(), c.broken);
    if (c.broken) {
        EXPECT_EQ(framer.held(), 0u);
    }
}

std::vector<std::string> bytewise(const std::string& bytes) {
    std::vector<std::string> reads;
    for (char b : bytes)
        reads.emplace_back(1, b);
    return reads;
}

std::string oversizedHeader() {
    std::string bytes = bytesOf(4, "");
    const std::uint32_t huge = 0x7fffffff;
    bytes.replace(6, 4, reinterpret_cast<const char*>(&huge), 4);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Stream, IpcFraming,
    ::testing::Values(
        FramingCase{"one_whole", {bytesOf(4, "{\"id\":1}")}, {"{\"id\":1}"}, false},
        FramingCase{"two_in_one_read",
                    {bytesOf(2, "{\"success\":true}") + bytesOf(0x80000003u, "{}")},
                    {"{\"success\":true}", "{}"},
                    false},
        FramingCase{"split_across_reads",
                    bytewise(bytesOf(4, "[1,2,3]") + bytesOf(4, "")),
                    {"[1,2,3]", ""},
                    false},
        FramingCase{"header_then_rest",
                    {bytesOf(4, "abcdef").substr(0, 10), bytesOf(4, "abcdef").substr(10)},
                    {"abcdef"},
                    false},
        FramingCase{"oversized_length", {oversizedHeader() + "xxxx"}, {}, true},
        FramingCase{"wrong_magic", {"i4-ipc" + bytesOf(4, "{}").substr(6)}, {}, true},
        FramingCase{"at_the_limit_then_over",
                    {bytesOf(4, std::string(1024, 'a')) + bytesOf(4, std::string(1025, 'b'))},
                    {std::string(1024, 'a')},
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IpcFraming, TheEventBitAndTypeArePassedOn) {
    wlb::IpcFramer framer;
    const std::string bytes = bytesOf(wlb::SwayIpc::WindowEvent, "{\"change\":\"focus\"}");
    framer.feed(bytes.data(), bytes.size());
    const auto message = framer.next();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->type, 0x80000003u);
    EXPECT_FALSE(framer.next());
}

// A compositor socket that answers the requests in turn (the last answer again for any later
// one), and hangs up after the answers when asked to: the test's hostile or vanishing sway.
class AnsweringSocket {
public:
    explicit AnsweringSocket(std::vector<std::string> answers, bool hangUp = false)
        : answers_(std::move(answers)), hangUp_(hangUp) {
        path_ = dir_ / "ipc.sock";
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 1);
        thread_ = std::thread([this] { serve(); });
    }
    ~AnsweringSocket() {
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }
    const std::string& path() const { return path_; }

private:
    void serve() {
        const int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0)
            return;
        wlb::IpcFramer requests;
        std::size_t answered = 0;
        char buffer[256];
        for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
            requests.feed(buffer, static_cast<std::size_t>(n));
            bool done = false;
            while (requests.next()) {
                const std::string& answer = answers_[std::min(answered, answers_.size() - 1)];
                ++answered;
                send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
                done = hangUp_ && answered == answers_.size();
            }
            if (done || requests.broken())
                break;
        }
        close(fd);
    }

    testing_support::TempDir dir_;
    std::string path_;
    std::vector<std::string> answers_;
    bool hangUp_;
    int listener_ = -1;
    std::thread thread_;
};

// An answer that announces a payload beyond the bound, or is no IPC message at all, leaves no
// window list (and nothing held for it); a tree that is no JSON tree leaves none either.
TEST(SwayWindowServer, AHostileAnswerGivesNoWindowList) {
    for (const std::string& answer : {oversizedHeader(), std::string("HTTP/1.1 200 OK\r\n\r\n"),
                                      bytesOf(2, "{\"success\":true}") + bytesOf(4, "not json")}) {
        AnsweringSocket compositor({answer});
        wlb::SwayWindowServer server(compositor.path());
        EXPECT_FALSE(server.isAvailable());
        EXPECT_FALSE(server.windowList(1));
        EXPECT_EQ(server.windowNumberAtPoint({10, 10}, 0), 0);
    }
}

// A window event brings a new reading and the handler hears of it; when the compositor hangs
// up, the list is gone (focus mode then has no window to keep bright) and the handler hears of
// that too.
TEST(SwayWindowServer, AnEventBringsANewTreeAndAHangUpLeavesNoList) {
    const std::string subscribed = bytesOf(2, R"({"success":true})");
    const std::string focusEvent =
        bytesOf(wlb::SwayIpc::WindowEvent, R"({"change":"focus","container":{"id":6}})");
    std::string later = treeNested;
    // The same tree with the focus moved to window 6: its split first, then 6 inside it.
    later.replace(later.find(R"("focus":[5,9,7])"), 15, R"("focus":[7,5,9])");
    later.replace(later.find(R"("focus":[8,6])"), 13, R"("focus":[6,8])");
    AnsweringSocket compositor({subscribed, bytesOf(4, treeNested) + focusEvent, bytesOf(4, later)},
                               true);
    wlb::SwayWindowServer server(compositor.path());
    ASSERT_TRUE(server.isAvailable());
    std::vector<long> fronts;
    ASSERT_TRUE(server.setChangeHandler([&] {
        const auto list = server.windowList(1);
        fronts.push_back(list && !list->empty() ? list->front().number.value_or(0) : 0);
    }));
    EXPECT_EQ(server.windowList(1)->front().number, 5);
    int lost = 0;
    server.onLost = [&] {
        ++lost;
    };
    for (int i = 0; i < 200 && server.isAvailable(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(server.isAvailable());
    EXPECT_FALSE(server.windowList(1));
    EXPECT_EQ(fronts, (std::vector<long>{6, 0}));
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(server.treesRead(), 2u);
}

TEST(SwayWindowServer, NoSocketNoWindowList) {
    testing_support::TempDir dir;
    wlb::SwayWindowServer server(dir / "nothing.sock");
    EXPECT_FALSE(server.isAvailable());
    EXPECT_FALSE(server.setChangeHandler([] {}));
    EXPECT_FALSE(server.desktopBackgroundImage());
}

TEST(SwaybgArguments, EachOutputsSetting) {
    const auto settings = wlb::parseSwaybgArguments(
        {"swaybg",     "-o", "HEADLESS-1", "-i", "/p/one.png",  "-m", "fill", "-o",
         "*",          "-c", "#102030",    "-m", "solid_color", "-o", "DP-2", "-i",
         "/p/two.jpg", "-m", "tile",       "-c", "40506080",    "-o"});
    ASSERT_EQ(settings.size(), 3u);
    EXPECT_EQ(settings[0], (wlb::BackgroundSetting{"HEADLESS-1", "/p/one.png", "fill", {}}));
    EXPECT_EQ(settings[1], (wlb::BackgroundSetting{"*", "", "solid_color", 0xFF102030u}));
    EXPECT_EQ(settings[2], (wlb::BackgroundSetting{"DP-2", "/p/two.jpg", "tile", 0x80405060u}));
    EXPECT_EQ(wlb::backgroundFor(settings, "DP-2")->image, "/p/two.jpg");
    EXPECT_EQ(wlb::backgroundFor(settings, "HDMI-1")->output, "*");
    EXPECT_FALSE(wlb::backgroundFor({}, "HDMI-1"));
}

// The picture of each mode at a known place: a 4x2 picture, left half red, right half blue, on
// an 8x8 output with a green background colour.
TEST(SwaybgArguments, ModesDrawAsSwaybgDoes) {
    testing_support::TempDir dir;
    QImage source(4, 2, QImage::Format_RGB32);
    source.fill(Qt::blue);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            source.setPixel(x, y, qRgb(255, 0, 0));
    const std::string file = dir / "picture.png";
    ASSERT_TRUE(source.save(QString::fromStdString(file)));
    const std::uint32_t green = 0xFF00FF00u, red = 0xFFFF0000u, blue = 0xFF0000FFu;
    struct Case {
        const char* mode;
        std::vector<std::pair<std::pair<int, int>, std::uint32_t>> pixels;
    };
    const std::vector<Case> cases{
        {"stretch", {{{0, 0}, red}, {{7, 7}, blue}, {{1, 7}, red}}},
        {"fill", {{{0, 0}, red}, {{7, 7}, blue}, {{1, 7}, red}}},
        {"fit", {{{0, 0}, green}, {{1, 3}, red}, {{6, 4}, blue}, {{7, 7}, green}}},
        {"center", {{{0, 0}, green}, {{2, 3}, red}, {{5, 4}, blue}, {{7, 7}, green}}},
        {"tile", {{{0, 0}, red}, {{4, 2}, red}, {{2, 5}, blue}, {{7, 7}, blue}}},
        {"solid_color", {{{0, 0}, green}, {{7, 7}, green}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const auto image =
            wlb::renderBackground(wlb::BackgroundSetting{"*", file, c.mode, green}, 8, 8);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->width, 8);
        for (const auto& [at, colour] : c.pixels)
            EXPECT_EQ(image->pixels[at.second * 8 + at.first], colour)
                << at.first << "," << at.second;
    }
    EXPECT_FALSE(
        wlb::renderBackground(wlb::BackgroundSetting{"*", dir / "none.png", "fill", {}}, 8, 8));
    EXPECT_FALSE(
        wlb::renderBackground(wlb::BackgroundSetting{"*", file, "kaleidoscope", {}}, 8, 8));
}

// The swaybg of this sway is the one sway gave its socket: another sway's is passed over.
TEST(SwaybgArguments, FoundInProcByTheSocketSwayGaveIt) {
    testing_support::TempDir proc;
    const auto process = [&](const std::string& pid, const std::string& comm,
                             const std::string& environment, const std::string& cmdline,
                             const std::string& started) {
        proc.makeDir(pid);
        std::ofstream(proc / (pid + "/comm")) << comm << "\n";
        std::ofstream(proc / (pid + "/environ"), std::ios::binary) << environment;
        std::ofstream(proc / (pid + "/cmdline"), std::ios::binary) << cmdline;
        std::ofstream(proc / (pid + "/stat"))
            << pid << " (" << comm << ") S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 " << started
            << " 0 0";
    };
    using namespace std::string_literals;
    process("10", "swaybg", "HOME=/x\0SWAYSOCK=/run/other.sock\0"s,
            "swaybg\0-o\0A\0-i\0/other.png\0"s, "100");
    process("11", "swaybg", "SWAYSOCK=/run/mine.sock\0"s, "swaybg\0-o\0A\0-i\0/old.png\0"s, "200");
    process("12", "swaybg", "SWAYSOCK=/run/mine.sock\0"s, "swaybg\0-o\0A\0-i\0/new.png\0"s, "300");
    process("13", "foot", "SWAYSOCK=/run/mine.sock\0"s, "foot\0-i\0/no.png\0"s, "400");
    const auto args = wlb::swaybgArgumentsFor("/run/mine.sock", proc.path());
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(args[4], "/new.png");
    EXPECT_TRUE(wlb::swaybgArgumentsFor("/run/none.sock", proc.path()).empty());
    EXPECT_TRUE(wlb::swaybgArgumentsFor("", proc.path()).empty());
}

} // namespace
