#include "EffectsFixture.h"

#include "cleanup/DVDiskUtility.h"
#include "settings/PreferenceKeys.h"

#include <optional>
#include <vector>

namespace effects_tests {
namespace {

using platform::Image;
using platform::WindowInfo;
using platform::testing::solidImage;

WindowInfo desktopEntry(long number, std::optional<std::string> owner,
                        std::optional<std::string> name, std::optional<double> x) {
    WindowInfo info;
    info.number = number;
    info.layer = -2147483624;
    info.ownerPID = 77;
    info.ownerName = std::move(owner);
    info.name = std::move(name);
    if (x)
        info.bounds = platform::Rect{{*x, 0}, {1280, 800}};
    return info;
}

const Image picture = solidImage(4, 2, 0xff336699);
const Image background = solidImage(2, 2, 0xff112233);

struct PictureCase {
    const char* name;
    std::vector<WindowInfo> list;
    bool hasBackground;
    std::vector<long> captured; // windows whose picture was asked for
    std::optional<Image> expected;
};

void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<PictureCase> pictureCases{
    {"DockBackgroundWindowOfTheMainScreen",
     {desktopEntry(5, "Finder", "Desktop Picture - a.png", 0),
      desktopEntry(6, "Dock", "Desktop Picture - b.png", 1280),
      desktopEntry(7, "Dock", "Desktop Picture - c.png", 0)},
     true,
     {7},
     picture},
    {"EntryWithoutOwnerNameIsAccepted",
     {desktopEntry(8, std::nullopt, "Desktop Picture", 0)},
     false,
     {8},
     picture},
    {"NamelessOrOtherwiseNamedEntriesAreSkipped",
     {desktopEntry(9, "Dock", std::nullopt, 0), desktopEntry(10, "Dock", "Desktop", 0),
      desktopEntry(11, "Dock", "desktop picture", 0),
      desktopEntry(12, "Dock", "Desktop Picture", std::nullopt)},
     true,
     {},
     background},
    {"NoMatchFallsBackToTheDesktopBackground", {}, true, {}, background},
    {"NoMatchAndNoBackgroundGivesNothing", {}, false, {}, std::nullopt},
    {"FailedCaptureFallsBackToTheDesktopBackground",
     {desktopEntry(13, "Dock", "Desktop Picture", 0)},
     true,
     {13},
     background},
};

class DesktopPicture : public EffectsTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(DesktopPicture, IsTheMainScreensBackground) {
    const auto& c = GetParam();
    server->list = c.list;
    for (long n : {5L, 6L, 7L, 8L})
        server->windowImages[n] = picture;
    if (c.hasBackground)
        server->backgroundImage = background;
    const auto image = DVDiskUtility::shared().desktopPictureImage();
    EXPECT_EQ(server->imageQueries, c.captured);
    ASSERT_EQ(image.has_value(), c.expected.has_value());
    if (image) {
        EXPECT_EQ(image->pixels, c.expected->pixels);
    }
    ASSERT_FALSE(server->listQueries.empty());
    EXPECT_EQ(server->listQueries[0], 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, DesktopPicture, ::testing::ValuesIn(pictureCases),
                         [](const auto& info) { return std::string(info.param.name); });

class HideDesktopIcons : public EffectsTest {
protected:
    void SetUp() override {
        server->list = {{desktopEntry(7, "Dock", "Desktop Picture - c.png", 0)}};
        server->windowImages[7] = picture;
    }
};

TEST_F(HideDesktopIcons, WarnsThenCoversTheDesktopWithItsPicture) {
    choose(&AppDelegate::buildHideDesktopIconsMenu, "Enable");
    ASSERT_EQ(tp.modal.alerts.size(), 1u);
    const auto& alert = tp.modal.alerts[0];
    EXPECT_EQ(alert.messageText, "Your Desktop Icons Will Be Hidden!");
    EXPECT_EQ(alert.informativeText,
              "Your mouse actions on the desktop will also be disabled for your security.");
    EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(alert.suppressionButtonTitle, "Do not show again");

    const auto& w = onlyWindow();
    EXPECT_TRUE(w.defer);
    EXPECT_EQ(w.level, server->iconWindowLevel + 1);
    EXPECT_EQ(w.collectionBehavior, 17u);
    EXPECT_FALSE(w.ignoresMouseEvents);
    EXPECT_TRUE(w.visible);
    EXPECT_EQ(w.frame, (platform::Rect{{0, 0}, {1280, 800}}));
    ASSERT_TRUE(w.contentsImage);
    EXPECT_EQ(w.contentsImage->pixels, picture.pixels);
    EXPECT_TRUE(store().boolForKey(keys::HideDesktopIconsEnabled));
    EXPECT_EQ(workspace->observerCount(ScriptedWorkspace::Kind::ActiveSpaceChanged), 1u);
}

TEST_F(HideDesktopIcons, TickedOrSuppressedWarningIsNotShownAgain) {
    tp.modal.answerNext(platform::AlertResponse{1000, true});
    choose(&AppDelegate::buildHideDesktopIconsMenu, "Enable");
    EXPECT_TRUE(store().boolForKey(keys::HideDesktopIconsAlertSuppression));
    choose(&AppDelegate::buildHideDesktopIconsMenu, "Enable");
    choose(&AppDelegate::buildHideDesktopIconsMenu, "Enable");
    EXPECT_EQ(tp.modal.alerts.size(), 1u);
    EXPECT_TRUE(onlyWindow().visible);
}

TEST_F(HideDesktopIcons, OffUncoversAndTheWindowIsReused) {
    choose(&AppDelegate::buildHideDesktopIconsMenu, "Enable");
    choose(&AppDelegate::buildHideDesktopIconsMenu, "Enable");
    EXPECT_FALSE(onlyWindow().visible);
    EXPECT_FALSE(store().boolForKey(keys::HideDesktopIconsEnabled));
    choose(&AppDelegate::buildHideDesktopIconsMenu, "Enable");
    EXPECT_TRUE(onlyWindow().visible);
    EXPECT_EQ(workspace->observerCount(ScriptedWorkspace::Kind::ActiveSpaceChanged), 1u);
}

TEST_F(HideDesktopIcons, SpaceChangeRecapturesAndStaysHiddenWhileOff) {
    choose(&AppDelegate::buildHideDesktopIconsMenu, "Enable");
    const Image other = solidImage(3, 3, 0xffaa0000);
    server->windowImages[7] = other;
    workspace->fireActiveSpaceChanged();
    ASSERT_TRUE(onlyWindow().contentsImage);
    EXPECT_EQ(onlyWindow().contentsImage->pixels, other.pixels);
    EXPECT_TRUE(onlyWindow().visible);

    choose(&AppDelegate::buildHideDesktopIconsMenu, "Enable");
    workspace->fireActiveSpaceChanged();
    EXPECT_FALSE(onlyWindow().visible);
}

// Without a picture of the background a cover would blank the desktop: the feature says why
// and stays off, both when switched on and when a later Space has no picture.
TEST_F(HideDesktopIcons, WithoutABackgroundPictureItSaysWhyAndStaysOff) {
    server->list = std::vector<WindowInfo>{};
    server->windowImages.clear();
    choose(&AppDelegate::buildHideDesktopIconsMenu, "Enable");
    ASSERT_EQ(tp.modal.alerts.size(), 1u) << "only the reason, not the warning before it";
    EXPECT_EQ(tp.modal.alerts[0].messageText, "Desktop Icons Cannot Be Hidden");
    EXPECT_EQ(tp.modal.alerts[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_FALSE(app().hideDesktopIconsModel.isHideDesktopIconsEnabled);
    EXPECT_FALSE(store().boolForKey(keys::HideDesktopIconsEnabled));
    EXPECT_TRUE(windows->windows.empty() || !onlyWindow().visible);
    EXPECT_EQ(build(&AppDelegate::buildHideDesktopIconsMenu, false).itemAtIndex(0).state, 0);

    // On with a picture; a Space without one switches it off the same way.
    server->backgroundImage = background;
    choose(&AppDelegate::buildHideDesktopIconsMenu, "Enable");
    ASSERT_TRUE(onlyWindow().visible);
    ASSERT_TRUE(onlyWindow().contentsImage);
    EXPECT_EQ(onlyWindow().contentsImage->pixels, background.pixels);
    const size_t alerts = tp.modal.alerts.size();
    server->backgroundImage.reset();
    workspace->fireActiveSpaceChanged();
    EXPECT_FALSE(onlyWindow().visible);
    ASSERT_EQ(tp.modal.alerts.size(), alerts + 1);
    EXPECT_EQ(tp.modal.alerts.back().messageText, "Desktop Icons Cannot Be Hidden");
    EXPECT_FALSE(store().boolForKey(keys::HideDesktopIconsEnabled));
    // Off now: a later Space change shows nothing and says nothing.
    server->backgroundImage = background;
    workspace->fireActiveSpaceChanged();
    EXPECT_FALSE(onlyWindow().visible);
    EXPECT_EQ(tp.modal.alerts.size(), alerts + 1);
}

TEST_F(HideDesktopIcons, EveryLaunchStartsOff) {
    store().setBool(true, keys::HideDesktopIconsEnabled);
    auto& submenu = build(&AppDelegate::buildHideDesktopIconsMenu, true);
    EXPECT_EQ(submenu.itemAtIndex(0).state, 0);
    EXPECT_TRUE(windows->windows.empty());
}

} // namespace
} // namespace effects_tests
