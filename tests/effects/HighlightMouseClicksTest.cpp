#include "EffectsFixture.h"

#include "effects/DVRingView.h"
#include "effects/EffectTables.h"
#include "settings/PreferenceKeys.h"

namespace effects_tests {
namespace {

using platform::Rect;

class HighlightMouseClicks : public EffectsTest {
protected:
    void SetUp() override { pointer->location = {400, 300}; }
    DVRingView& ring() { return *app().circularView; }
};

TEST_F(HighlightMouseClicks, OnShowsTheRingCentredOnThePointerAndFollowsIt) {
    choose(&AppDelegate::buildHighlightMouseClicksMenu, "Enable");
    EXPECT_TRUE(store().boolForKey(keys::HighlightMouseClicksEnabled));
    const auto& w = onlyWindow();
    EXPECT_EQ(w.contentRect, (Rect{{0, 0}, {1280, 800}}));
    EXPECT_FALSE(w.defer);
    EXPECT_FALSE(w.opaque);
    EXPECT_EQ(w.backgroundColor, platform::Color::clear());
    EXPECT_TRUE(w.ignoresMouseEvents);
    EXPECT_EQ(w.collectionBehavior, 1u);
    EXPECT_EQ(w.level, 1000);
    EXPECT_TRUE(w.visible);
    ASSERT_EQ(w.subviews.size(), 1u);
    EXPECT_EQ(w.subviews[0], app().circularView);
    EXPECT_EQ(pointer->lastMask, 0xE0u);
    EXPECT_EQ(pointer->activeMonitors(), 1u);

    // Default size "5": 70 points; default colour "Blue Color".
    EXPECT_EQ(ring().frame(), (Rect{{365, 265}, {70, 70}}));
    EXPECT_EQ(ring().ringColor, "Blue Color");

    const int fronts = w.orderFrontCount;
    const int redraws = w.displayRequests;
    pointer->move({10, 790});
    EXPECT_EQ(ring().frame(), (Rect{{-25, 755}, {70, 70}}));
    EXPECT_EQ(w.orderFrontCount, fronts + 1);
    EXPECT_GT(w.displayRequests, redraws);
}

TEST_F(HighlightMouseClicks, ColourAndSizeTakeEffectAtOnce) {
    choose(&AppDelegate::buildHighlightMouseClicksMenu, "Enable");
    pointer->location = {100, 100};
    choose(&AppDelegate::buildHighlightMouseClicksMenu, "10");
    EXPECT_EQ(ring().frame(), (Rect{{40, 40}, {120, 120}}));
    choose(&AppDelegate::buildHighlightMouseClicksMenu, "Yellow Color");
    EXPECT_EQ(ring().ringColor, "Yellow Color");
    EXPECT_EQ(store().stringForKey(keys::SelectedSize), "10");
    EXPECT_EQ(store().stringForKey(keys::SelectedHighlightColor), "Yellow Color");
}

TEST_F(HighlightMouseClicks, UnknownStoredSizeKeepsTheCurrentSide) {
    store().setObject(platform::PlistValue("11"), keys::SelectedSize);
    choose(&AppDelegate::buildHighlightMouseClicksMenu, "Enable");
    EXPECT_DOUBLE_EQ(app().circularViewSize, 30.0);
    EXPECT_EQ(ring().frame().size, (platform::Size{30, 30}));
}

TEST_F(HighlightMouseClicks, OffRemovesTheMonitorAndHidesTheRingWhichIsReused) {
    choose(&AppDelegate::buildHighlightMouseClicksMenu, "Enable");
    auto view = app().circularView;
    choose(&AppDelegate::buildHighlightMouseClicksMenu, "Enable");
    EXPECT_EQ(pointer->activeMonitors(), 0u);
    EXPECT_FALSE(app().eventHandlerObject);
    EXPECT_FALSE(onlyWindow().visible);
    EXPECT_FALSE(store().boolForKey(keys::HighlightMouseClicksEnabled));
    pointer->move({1, 1});
    EXPECT_FALSE(onlyWindow().visible);

    choose(&AppDelegate::buildHighlightMouseClicksMenu, "Enable");
    EXPECT_EQ(pointer->addRequests, 2);
    EXPECT_EQ(pointer->activeMonitors(), 1u);
    EXPECT_EQ(app().circularView, view);
    EXPECT_TRUE(onlyWindow().visible);
}

TEST_F(HighlightMouseClicks, RefusedMonitorShowsTheRingWhereThePointerWas) {
    pointer->refuse = true;
    choose(&AppDelegate::buildHighlightMouseClicksMenu, "Enable");
    EXPECT_FALSE(app().eventHandlerObject);
    EXPECT_TRUE(onlyWindow().visible);
    pointer->move({900, 700});
    EXPECT_EQ(ring().frame(), (Rect{{365, 265}, {70, 70}}));
}

// A platform that moves the window with the pointer itself: no monitor runs per movement, the
// ring is placed where the pointer is when it is shown, restyled or resized, and turning it off
// ends the following.
TEST_F(HighlightMouseClicks, APlatformThatMovesTheWindowItselfGetsNoMonitor) {
    pointer->follows = true;
    choose(&AppDelegate::buildHighlightMouseClicksMenu, "Enable");
    const auto& w = onlyWindow();
    EXPECT_EQ(pointer->followRequests, 1);
    EXPECT_EQ(pointer->followingWindows(), std::vector<long>{w.windowNumber});
    EXPECT_EQ(pointer->addRequests, 0);
    EXPECT_EQ(pointer->activeMonitors(), 0u);
    EXPECT_TRUE(w.visible);
    EXPECT_EQ(ring().frame(), (Rect{{365, 265}, {70, 70}}));

    pointer->location = {100, 100};
    choose(&AppDelegate::buildHighlightMouseClicksMenu, "10");
    EXPECT_EQ(ring().frame(), (Rect{{40, 40}, {120, 120}}));
    EXPECT_EQ(pointer->followRequests, 1);

    choose(&AppDelegate::buildHighlightMouseClicksMenu, "Enable");
    EXPECT_TRUE(pointer->followingWindows().empty());
    EXPECT_FALSE(w.visible);
    choose(&AppDelegate::buildHighlightMouseClicksMenu, "Enable");
    EXPECT_EQ(pointer->followingWindows(), std::vector<long>{w.windowNumber});
    EXPECT_EQ(pointer->addRequests, 0);
}

TEST(SizeTable, SideIsTwentyPlusTenTimesTheStep) {
    const std::vector<std::pair<const char*, double>> cases{
        {"1", 30}, {"5", 70}, {"10", 120}, {"0", 44}, {"11", 44}, {" 5", 44}, {"", 44}};
    for (const auto& [title, side] : cases)
        EXPECT_DOUBLE_EQ(ringSideForSize(title, 44), side) << title;
}

TEST(AlphaTables, IntensityIsHalfThePercentageAndOpacityThePercentage) {
    const std::vector<std::pair<const char*, double>> intensities{
        {"10% Intensity", 0.05}, {"40% Intensity", 0.2},  {"90% Intensity", 0.45},
        {"90% intensity", 0.3},  {"100% Intensity", 0.3}, {"", 0.3}};
    for (const auto& [title, alpha] : intensities)
        EXPECT_DOUBLE_EQ(intensityAlpha(title), alpha) << title;
    const std::vector<std::pair<const char*, double>> opacities{
        {"10% Opacity", 0.1},    {"80% Opacity", 0.8}, {"90% Opacity", 0.9},
        {"80% Intensity", 0.55}, {"80%", 0.55},        {"", 0.55}};
    for (const auto& [title, alpha] : opacities)
        EXPECT_DOUBLE_EQ(opacityAlpha(title, 0.55), alpha) << title;
}

} // namespace
} // namespace effects_tests
