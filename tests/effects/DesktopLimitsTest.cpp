#include "EffectsFixture.h"

#include "platform/DesktopLimits.h"
#include "settings/PreferenceKeys.h"

namespace effects_tests {
namespace {

using platform::DesktopTool;

// A desktop that can give none of the tools (a Wayland desktop without the protocols they need).
class NothingHere : public platform::DesktopLimits {
public:
    std::string lackFor(DesktopTool) const override { return "something this desktop lacks"; }
};

struct ToolCase {
    const char* name;
    const char* title; // the tool's menu title, which the alert names
    void (AppDelegate::*builder)(bool);
    const char* enableRow;
    const char* enabledKey;
};

void PrintTo(const ToolCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<ToolCase> tools{
    {"Tint", "Tint Screen", &AppDelegate::buildTintScreenMenu, "Enable", keys::TintScreenEnabled},
    {"Focus", "Focus Mode", &AppDelegate::buildFocusModeMenu, "Enable", keys::FocusModeEnabled},
    {"Highlight", "Highlight Mouse Cursor", &AppDelegate::buildHighlightMouseClicksMenu, "Enable",
     keys::HighlightMouseClicksEnabled},
    {"HideDesktopIcons", "Hide Desktop Icons", &AppDelegate::buildHideDesktopIconsMenu, "Enable",
     keys::HideDesktopIconsEnabled},
    {"Clipboard", "Clipboard", &AppDelegate::buildClipboardMenu, "Enable", keys::ClipboardEnabled},
    {"ClearFormatting", "Clear Clipboard Formatting", &AppDelegate::buildClearFormattingMenu,
     "Automatically Clear", keys::AutoClearClipboardFormattingEnabled},
};

class ImpossibleTool : public EffectsTest, public ::testing::WithParamInterface<ToolCase> {
protected:
    void SetUp() override {
        tp.platform->limits = std::make_shared<NothingHere>();
        server->backgroundImage = platform::testing::solidImage(2, 2, 0xff000000);
    }
    bool headingIsOn() { return heading().isBold(); }
};

TEST_P(ImpossibleTool, ChoosingItAlertsOnceNamingTheLackAndItStaysOff) {
    choose(GetParam().builder, GetParam().enableRow);
    ASSERT_EQ(tp.modal.alerts.size(), 1u);
    EXPECT_EQ(tp.modal.alerts[0].messageText,
              std::string(GetParam().title) + " Cannot Work on This Desktop");
    EXPECT_NE(tp.modal.alerts[0].informativeText.find("something this desktop lacks"),
              std::string::npos);
    EXPECT_FALSE(store().boolForKey(GetParam().enabledKey));
    build(GetParam().builder);
    EXPECT_FALSE(headingIsOn());
    // Nothing was made that could show: no overlay, no pointer monitor, no timer.
    EXPECT_TRUE(windows->windows.empty());
    EXPECT_EQ(pointer->activeMonitors(), 0u);
    EXPECT_FALSE(app().focusTimer);
    EXPECT_FALSE(app().clipboardTimer);
    EXPECT_FALSE(app().autoClearClipboardFormattingTimer);
}

TEST_P(ImpossibleTool, StoredOnItStartsOffWithoutAnAlert) {
    store().setBool(true, GetParam().enabledKey);
    build(GetParam().builder, true);
    EXPECT_FALSE(headingIsOn());
    EXPECT_FALSE(store().boolForKey(GetParam().enabledKey));
    EXPECT_TRUE(tp.modal.alerts.empty());
    EXPECT_TRUE(windows->windows.empty());
    EXPECT_EQ(pointer->activeMonitors(), 0u);
    EXPECT_FALSE(app().focusTimer);
    EXPECT_FALSE(app().clipboardTimer);
    EXPECT_FALSE(app().autoClearClipboardFormattingTimer);
}

INSTANTIATE_TEST_SUITE_P(Table, ImpossibleTool, ::testing::ValuesIn(tools),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EffectsTest, ClearNowOnADesktopWithoutTheClipboardSaysSo) {
    tp.platform->limits = std::make_shared<NothingHere>();
    choose(&AppDelegate::buildClearFormattingMenu, "Clear Now");
    ASSERT_EQ(tp.modal.alerts.size(), 1u);
    EXPECT_EQ(tp.modal.alerts[0].messageText,
              "Clear Clipboard Formatting Cannot Work on This Desktop");
}

} // namespace
} // namespace effects_tests
