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

enum class Missing { Layer, Owner, Number };

WindowInfo without(WindowInfo info, Missing field) {
    switch (field) {
    case Missing::Layer:
        info.layer.reset();
        break;
    case Missing::Owner:
        info.ownerPID.reset();
        break;
    case Missing::Number:
        info.number.reset();
        break;
    }
    return info;
}

struct RestackCase {
    const char* name;
    std::optional<std::vector<WindowInfo>> list;
    // Window at the four corners of the 1280 x 800 screen (0: the default answer).
    long corners = 0;
    int steps = 0; // timer steps after the switch-on (which runs one step itself)
    std::vector<long> orderedBelow;
    bool visible = false;
    long lastWindowNumber = 0;
};

void PrintTo(const RestackCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<RestackCase> restackCases{
    {.name = "NamedFrontWindowIsRestackedEveryStep",
     .list = std::vector<WindowInfo>{windowEntry(11, editor, "Notes"),
                                     windowEntry(12, editor, "Other")},
     .steps = 3,
     .orderedBelow = {11, 11, 11, 11},
     .visible = true,
     .lastWindowNumber = 11},
    {.name = "UntitledFrontWindowThatStaysFrontIsKept",
     .list = std::vector<WindowInfo>{windowEntry(11, editor, "")},
     .steps = 3,
     .orderedBelow = {11},
     .visible = true,
     .lastWindowNumber = 11},
    {.name = "CoveringUntitledFrontWindowHidesTheDimWindow",
     .list = std::vector<WindowInfo>{windowEntry(11, editor, "")},
     .corners = 11,
     .steps = 2,
     .orderedBelow = {},
     .visible = false,
     .lastWindowNumber = 11},
    {.name = "CoveringButNamedFrontWindowIsRestacked",
     .list = std::vector<WindowInfo>{windowEntry(11, editor, "Movie")},
     .corners = 11,
     .steps = 1,
     .orderedBelow = {11, 11},
     .visible = true,
     .lastWindowNumber = 11},
    {.name = "CornersOfAnotherOwnerDoNotCover",
     .list =
         std::vector<WindowInfo>{windowEntry(11, editor, ""), windowEntry(21, palette, "Tools")},
     .corners = 21,
     .steps = 1,
     .orderedBelow = {11},
     .visible = true,
     .lastWindowNumber = 11},
    {.name = "BackgroundAndAccessoryProgramsAreSkipped",
     .list =
         std::vector<WindowInfo>{windowEntry(21, palette, "Tools"), windowEntry(31, agent, "Agent"),
                                 windowEntry(41, vanished, "Gone"),
                                 windowEntry(11, editor, "Notes")},
     .orderedBelow = {11},
     .visible = true,
     .lastWindowNumber = 11},
    {.name = "RaisedLayersAreSkipped",
     .list = std::vector<WindowInfo>{windowEntry(51, editor, "Menu", 101),
                                     windowEntry(52, editor, "", 25),
                                     windowEntry(53, editor, "Below", -20),
                                     windowEntry(11, editor, "Notes")},
     .orderedBelow = {11},
     .visible = true,
     .lastWindowNumber = 11},
    {.name = "EntriesMissingKeysArePassedOver",
     .list = std::vector<WindowInfo>{without(windowEntry(61, editor, "NoLayer"), Missing::Layer),
                                     without(windowEntry(62, editor, "NoOwner"), Missing::Owner),
                                     without(windowEntry(63, editor, "NoNumber"), Missing::Number),
                                     windowEntry(11, editor, "Notes")},
     .orderedBelow = {11},
     .visible = true,
     .lastWindowNumber = 11},
    {.name = "NoQualifyingWindowHides",
     .list = std::vector<WindowInfo>{windowEntry(21, palette, "Tools"),
                                     windowEntry(51, editor, "Menu", 24)},
     .steps = 1,
     .orderedBelow = {},
     .visible = false,
     .lastWindowNumber = 0},
    {.name = "NoListAtAllHides",
     .list = std::nullopt,
     .steps = 1,
     .orderedBelow = {},
     .visible = false,
     .lastWindowNumber = 0},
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
    server->list = {{without(windowEntry(11, editor, "Notes"), Missing::Owner)}};
    EXPECT_EQ(app().windowOwnerPID(11), 0);
    EXPECT_EQ(app().windowOwnerPID(99), 0);
    EXPECT_EQ(app().windowName(99), "");
    server->list.reset();
    EXPECT_EQ(app().frontmostWindowNumber(), 0);
    EXPECT_EQ(app().windowName(11), "");
}

// Where the window server tells of every change, the step runs at each one and no timer runs,
// also after a start-up build of the menu; switching off ends the telling.
TEST_F(EffectsTest, AServerThatTellsOfChangesReplacesTheTimer) {
    workspace->applications = {application(editor, ActivationPolicy::Regular)};
    server->list = {{windowEntry(11, editor, "Notes")}};
    server->tellsChanges = true;
    choose(&AppDelegate::buildFocusModeMenu, "Enable");
    EXPECT_FALSE(app().focusTimer);
    EXPECT_EQ(tp.timers.validCount(), 0u);
    ASSERT_TRUE(server->changeHandler);
    EXPECT_EQ(onlyWindow().orderedBelow, std::vector<long>{11});

    server->list = {{windowEntry(12, editor, "Mail"), windowEntry(11, editor, "Notes")}};
    server->changeHandler();
    EXPECT_EQ(onlyWindow().orderedBelow, (std::vector<long>{11, 12}));
    build(&AppDelegate::buildFocusModeMenu, true);
    EXPECT_FALSE(app().focusTimer);

    choose(&AppDelegate::buildFocusModeMenu, "Enable");
    EXPECT_FALSE(server->changeHandler);
    EXPECT_FALSE(onlyWindow().visible);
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
