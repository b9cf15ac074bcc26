#include "EffectsFixture.h"

#include "settings/PreferenceKeys.h"

namespace effects_tests {
namespace {

using platform::testing::windowEntry;

struct FeatureCase {
    const char* name;
    void (AppDelegate::*builder)(bool);
    const char* enabledKey;
};

void PrintTo(const FeatureCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<FeatureCase> storedFeatures{
    {"Tint", &AppDelegate::buildTintScreenMenu, keys::TintScreenEnabled},
    {"Focus", &AppDelegate::buildFocusModeMenu, keys::FocusModeEnabled},
    {"Highlight", &AppDelegate::buildHighlightMouseClicksMenu, keys::HighlightMouseClicksEnabled},
};

class StoredState : public EffectsTest, public ::testing::WithParamInterface<FeatureCase> {
protected:
    void SetUp() override {
        workspace->applications = {application(100, platform::ActivationPolicy::Regular)};
        server->list = std::vector<platform::WindowInfo>{windowEntry(11, 100, "Notes")};
        store().setBool(true, GetParam().enabledKey);
    }
};

TEST_P(StoredState, IsReappliedByTheStartUpBuild) {
    build(GetParam().builder, true);
    EXPECT_TRUE(onlyWindow().visible);
    if (GetParam().builder == &AppDelegate::buildFocusModeMenu) {
        ASSERT_TRUE(app().focusTimer);
        EXPECT_TRUE(app().focusTimer->isValid());
    }
    if (GetParam().builder == &AppDelegate::buildHighlightMouseClicksMenu) {
        EXPECT_EQ(pointer->activeMonitors(), 1u);
    }
}

TEST_P(StoredState, OrdinaryBuildOnlyReflectsIt) {
    build(GetParam().builder, false);
    EXPECT_EQ(heading().isBold(), true);
    EXPECT_FALSE(app().focusTimer);
    EXPECT_EQ(pointer->activeMonitors(), 0u);
    // Focus mode re-applies at every build (without starting its timer); the others do not.
    const bool focus = GetParam().builder == &AppDelegate::buildFocusModeMenu;
    EXPECT_EQ(windows->windows.size(), focus ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, StoredState, ::testing::ValuesIn(storedFeatures),
                         [](const auto& info) { return std::string(info.param.name); });

class RefusedWindows : public EffectsTest, public ::testing::WithParamInterface<FeatureCase> {
protected:
    void SetUp() override {
        workspace->applications = {application(100, platform::ActivationPolicy::Regular)};
        server->list = std::vector<platform::WindowInfo>{windowEntry(11, 100, "Notes")};
        server->backgroundImage = platform::testing::solidImage(2, 2, 0xff000000);
    }
};

TEST_P(RefusedWindows, LeaveTheFeatureOnShowingNothing) {
    for (bool unavailable : {false, true}) {
        windows->refuse = !unavailable;
        windows->available = !unavailable;
        choose(GetParam().builder, "Enable");
        pointer->move({5, 5});
        app().updateFocusWindowOrder();
        if (GetParam().enabledKey) {
            EXPECT_TRUE(store().boolForKey(GetParam().enabledKey));
        }
        choose(GetParam().builder, "Enable");
        if (GetParam().enabledKey) {
            EXPECT_FALSE(store().boolForKey(GetParam().enabledKey));
        }
    }
    EXPECT_TRUE(windows->windows.empty());
    EXPECT_EQ(pointer->activeMonitors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedWindows,
    ::testing::Values(
        FeatureCase{"Tint", &AppDelegate::buildTintScreenMenu, keys::TintScreenEnabled},
        FeatureCase{"Focus", &AppDelegate::buildFocusModeMenu, keys::FocusModeEnabled},
        FeatureCase{"Highlight", &AppDelegate::buildHighlightMouseClicksMenu,
                    keys::HighlightMouseClicksEnabled},
        FeatureCase{"HideDesktopIcons", &AppDelegate::buildHideDesktopIconsMenu,
                    keys::HideDesktopIconsEnabled}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EffectsTest, NoDisplayShowsNothing) {
    tp.screens.present = false;
    for (auto builder :
         {&AppDelegate::buildTintScreenMenu, &AppDelegate::buildFocusModeMenu,
          &AppDelegate::buildHighlightMouseClicksMenu, &AppDelegate::buildHideDesktopIconsMenu})
        choose(builder, "Enable");
    EXPECT_TRUE(windows->windows.empty());
}

} // namespace
} // namespace effects_tests
