#include "EffectsFixture.h"

#include "settings/PreferenceKeys.h"

#include <optional>
#include <vector>

namespace effects_tests {
namespace {

using platform::ActivationPolicy;
using platform::WindowInfo;
using platform::testing::windowEntry;

constexpr pid_t editor = 100;   // regular
constexpr pid_t palette = 200;  // accessory
constexpr pid_t agent = 300;    // background (prohibited)
constexpr pid_t vanished = 400; // not running

WindowInfo without(WindowInfo info, int field) {
    switch (field) {
    case 0:
        info.layer.reset();
        break;
    case 1:
        info.ownerPID.reset();
        break;
    case 2:
        info.number.reset();
        break;
    }
    return info;
}

struct RestackCase {
    const char* name;
    std::optional<std::vector<WindowInfo>> list;
    // Window at the four corners of the 1280 x 800 screen (0: the default answer).
    long corners;
    int steps; // timer steps after the switch-on (which runs one step itself)
    std::vector<long> orderedBelow;
    bool visible;
    long lastWindowNumber;
};

void PrintTo(const RestackCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<RestackCase> restackCases{
    {"NamedFrontWindowIsRestackedEveryStep",
     std::vector<WindowInfo>{windowEntry(11, editor, "Notes"), windowEntry(12, editor, "Other")},
     0,
     3,
     {11, 11, 11, 11},
     true,
     11},
    {"UntitledFrontWindowThatStaysFrontIsKept",
     std::vector<WindowInfo>{windowEntry(11, editor, "")},
     0,
     3,
     {11},
     true,
     11},
    {"CoveringUntitledFrontWindowHidesTheDimWindow",
     std::vector<WindowInfo>{windowEntry(11, editor, "")},
     11,
     2,
     {},
     false,
     11},
    {"CoveringButNamedFrontWindowIsRestacked",
     std::vector<WindowInfo>{windowEntry(11, editor, "Movie")},
     11,
     1,
     {11, 11},
     true,
     11},
    {"CornersOfAnotherOwnerDoNotCover",
     std::vector<WindowInfo>{windowEntry(11, editor, ""), windowEntry(21, palette, "Tools")},
     21,
     1,
     {11},
     true,
     11},
    {"BackgroundAndAccessoryProgramsAreSkipped",
     std::vector<WindowInfo>{windowEntry(21, palette, "Tools"), windowEntry(31, agent, "Agent"),
                             windowEntry(41, vanished, "Gone"), windowEntry(11, editor, "Notes")},
     0,
     0,
     {11},
     true,
     11},
    {"RaisedLayersAreSkipped",
     std::vector<WindowInfo>{windowEntry(51, editor, "Menu", 101), windowEntry(52, editor, "", 25),
                             windowEntry(53, editor, "Below", -20),
                             windowEntry(11, editor, "Notes")},
     0,
     0,
     {11},
     true,
     11},
    {"EntriesMissingKeysArePassedOver",
     std::vector<WindowInfo>{without(windowEntry(61, editor, "NoLayer"), 0),
                             without(windowEntry(62, editor, "NoOwner"), 1),
                             without(windowEntry(63, editor, "NoNumber"), 2),
                             windowEntry(11, editor, "Notes")},
     0,
     0,
     {11},
     true,
     11},
    {"NoQualifyingWindowHides",
     std::vector<WindowInfo>{windowEntry(21, palette, "Tools"),
                             windowEntry(51, editor, "Menu", 24)},
     0,
     1,
     {},
     false,
     0},
    {"NoListAtAllHides", std::nullopt, 0, 1, {}, false, 0},
};

class Restacking : public EffectsTest, public ::testing::WithParamInterface<RestackCase> {
protected:
    void SetUp() override {
        workspace->applications = {application(editor, ActivationPolicy::Regular),
                                   application(palette, ActivationPolicy::Accessory),
                                   application(agent, ActivationPolicy::Prohibited)};
    }
};

TEST_P(Restacking, FollowsTheFrontWindowOfTheFrontRegularProgram) {
    const auto& c = GetParam();
    server->list = c.list;
    server->pointDefault = c.corners;
    choose(&AppDelegate::buildFocusModeMenu, "Enable");
    for (int i = 0; i < c.steps; ++i)
        app().updateFocusWindowOrder();
    const auto& w = onlyWindow();
    EXPECT_EQ(w.orderedBelow, c.orderedBelow);
    EXPECT_EQ(w.visible, c.visible);
    EXPECT_EQ(app().lastWindowNumber, c.lastWindowNumber);
}

INSTANTIATE_TEST_SUITE_P(Table, Restacking, ::testing::ValuesIn(restackCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EffectsTest, OneStepAsksForTheWindowListOnce) {
    workspace->applications = {application(editor, ActivationPolicy::Regular)};
    // An untitled front window covering the screen runs every query of the step.
    server->list = {{windowEntry(11, editor, ""), windowEntry(12, editor, "Other")}};
    server->pointDefault = 11;
    choose(&AppDelegate::buildFocusModeMenu, "Enable");

    server->clearRecords();
    app().updateFocusWindowOrder();
    ASSERT_EQ(server->listQueries.size(), 1u);
    EXPECT_EQ(server->listQueries[0], 17u);
    const std::vector<platform::Point> corners{{1, 1}, {1279, 1}, {1, 799}, {1279, 799}};
    EXPECT_EQ(server->pointQueries, corners);
    EXPECT_FALSE(onlyWindow().visible);

    // Outside a step each query asks for itself.
    server->clearRecords();
    EXPECT_EQ(app().windowOwnerPID(11), editor);
    EXPECT_EQ(app().windowName(12), "Other");
    EXPECT_EQ(server->listQueryCount(), 2u);
}

TEST_F(EffectsTest, StepDoesNothingWhileFocusModeIsOff) {
    server->list = {{windowEntry(11, editor, "Notes")}};
    app().updateFocusWindowOrder();
    EXPECT_EQ(server->listQueryCount(), 0u);
    EXPECT_TRUE(server->pointQueries.empty());
}

TEST_F(EffectsTest, WindowQueriesAnswerZeroAndEmptyWhenNotFound) {
    server->list = {{without(windowEntry(11, editor, "Notes"), 1)}};
    EXPECT_EQ(app().windowOwnerPID(11), 0);
    EXPECT_EQ(app().windowOwnerPID(99), 0);
    EXPECT_EQ(app().windowName(99), "");
    server->list.reset();
    EXPECT_EQ(app().frontmostWindowNumber(), 0);
    EXPECT_EQ(app().windowName(11), "");
}

TEST_F(EffectsTest, TheTimerRunsTheStepAndDoesNotOutliveTheDelegate) {
    workspace->applications = {application(editor, ActivationPolicy::Regular)};
    server->list = {{windowEntry(11, editor, "Notes")}};
    choose(&AppDelegate::buildFocusModeMenu, "Enable");
    auto timer = app().focusTimer;
    ASSERT_TRUE(timer);
    // A second start while one runs keeps the running timer.
    app().startRepeatingTimer(app().focusTimer, 0.5, &AppDelegate::updateFocusWindowOrder);
    EXPECT_EQ(app().focusTimer, timer);

    ASSERT_EQ(tp.timers.timers.size(), 1u);
    server->clearRecords();
    EXPECT_TRUE(tp.timers.fire(0));
    EXPECT_EQ(server->listQueryCount(), 1u);

    // The block holds the delegate without owning it: once it is gone the timer is stopped,
    // and a tick that still arrived would do nothing.
    delegate.reset();
    EXPECT_FALSE(timer->isValid());
    server->clearRecords();
    tp.timers.fire(0);
    EXPECT_EQ(server->listQueryCount(), 0u);
}

} // namespace
} // namespace effects_tests
