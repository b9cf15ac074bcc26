#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "app/Windows.h"
#include "effects/DVFocusModeViewController.h"
#include "effects/DVTintScreenViewController.h"
#include "platform/linux/XdgAutostartLoginItems.h"
#include "settings/DVColor.h"
#include "settings/DVFocusMode.h"
#include "settings/DVTintScreen.h"
#include "settings/PreferenceKeys.h"
#include "support/TestPlatform.h"
#include "ui/DVColorWell.h"
#include "ui/DVSwitchButton.h"

#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using platform::ActivationPolicy;

// A test platform whose login items are real autostart entries in its folder, and a delegate.
class PanesTest : public ::testing::Test {
protected:
    PanesTest() {
        tp.platform->loginItems = std::make_shared<platform::linuxbackend::XdgAutostartLoginItems>(
            autostart(), "/opt/tolvane/bin/tolvane-launcher");
    }
    ~PanesTest() override {
        for (OpenWindow* pane : std::initializer_list<OpenWindow*>{delegate.globalPreferences,
                                                                   delegate.focusModePreferences,
                                                                   delegate.tintScreenPreferences})
            if (pane)
                close(pane);
    }

    std::string autostart() const { return tp.dir / "config/autostart"; }
    std::string launcherEntry() const {
        return autostart() + "/com.drevalo.LauncherApplication.desktop";
    }
    platform::UserDefaults& store() { return *tp.platform->defaults; }

    // Closes the pane's window as the user would and lets the window go.
    static void close(OpenWindow* pane) {
        static_cast<PaneController*>(pane)->view()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The open panes as the views they are.
    ViewController* preferences() const {
        return static_cast<ViewController*>(delegate.globalPreferences);
    }
    DVFocusModeViewController* focusPane() const {
        return static_cast<DVFocusModeViewController*>(delegate.focusModePreferences);
    }
    DVTintScreenViewController* tintPane() const {
        return static_cast<DVTintScreenViewController*>(delegate.tintScreenPreferences);
    }
    void choose(const char* action) {
        platform::MenuItem row("Preferences", action);
        ASSERT_TRUE(delegate.performAction(row)) << action;
    }

    testing_support::TestPlatform tp;
    AppDelegate delegate;
};

TEST_F(PanesTest, PreferencesPaneShowsTheStoredWishInATitledFixedWindow) {
    for (bool stored : {false, true}) {
        SCOPED_TRACE(stored);
        if (stored)
            store().setBool(true, keys::LaunchAtLoginEnabled);
        choose("displayPreferences:");
        ViewController* pane = preferences();
        ASSERT_NE(pane, nullptr);
        QWidget* window = pane->view();
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->isWindow());
        EXPECT_EQ(window->windowTitle().toStdString(), "Preferences");
        EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
        EXPECT_EQ(pane->launchAtLogin->size(), QSize(58, 24));
        EXPECT_EQ(pane->launchAtLogin->state(), stored ? 1 : 0);
        EXPECT_TRUE(pane->resetWarningButton->isEnabled());
        EXPECT_EQ(tp.app.policy, ActivationPolicy::Regular);
        close(pane);
        EXPECT_EQ(delegate.globalPreferences, nullptr);
        EXPECT_EQ(tp.app.policy, ActivationPolicy::Accessory);
    }
}

TEST_F(PanesTest, PanelIsLightlyShadedBehindTheControls) {
    choose("displayPreferences:");
    ViewController* pane = preferences();
    ASSERT_NE(pane, nullptr);
    const QImage shot = pane->view()->grab().toImage();
    const QColor background = shot.pixelColor(3, 3);
    // A point of the panel away from its rounded corners and its controls.
    const QPoint inside = pane->viewcontainerView1->mapTo(
        pane->view(), QPoint(6, pane->viewcontainerView1->height() / 2));
    const QColor panel = shot.pixelColor(inside);
    for (auto [channel, shaded] : {std::pair{background.red(), panel.red()},
                                   {background.green(), panel.green()},
                                   {background.blue(), panel.blue()}})
        EXPECT_NEAR(shaded, channel * 0.95, 2.0) << "black at 5 % over the window";
}

TEST_F(PanesTest, SwitchStoresTheWishAndWritesOrRemovesTheAutostartEntry) {
    choose("displayPreferences:");
    ViewController* pane = preferences();
    ASSERT_NE(pane, nullptr);
    DVSwitchButton* toggle = pane->launchAtLogin;

    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(29, 12));
    EXPECT_EQ(toggle->state(), 1);
    EXPECT_TRUE(store().boolForKey(keys::LaunchAtLoginEnabled));
    std::ifstream entry(launcherEntry());
    std::stringstream text;
    text << entry.rdbuf();
    EXPECT_NE(text.str().find("\nExec=\"/opt/tolvane/bin/tolvane-launcher\"\n"), std::string::npos)
        << text.str();

    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(29, 12));
    EXPECT_EQ(toggle->state(), 0);
    EXPECT_FALSE(store().boolForKey(keys::LaunchAtLoginEnabled));
    EXPECT_TRUE(store().objectForKey(keys::LaunchAtLoginEnabled)) << "false is stored, not removed";
    EXPECT_FALSE(std::filesystem::exists(launcherEntry()));
}

TEST_F(PanesTest, AFailingLoginItemServiceChangesNeitherTheWishNorTheSwitch) {
    // A file where the autostart folder belongs: the entry cannot be written.
    tp.dir.writeFile("config/autostart", "not a folder");
    choose("displayPreferences:");
    DVSwitchButton* toggle = preferences()->launchAtLogin;
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(29, 12));
    EXPECT_EQ(toggle->state(), 1);
    EXPECT_TRUE(store().boolForKey(keys::LaunchAtLoginEnabled));
}

// Installed in a folder whose name is not UTF-8, the program cannot be named in a login entry:
// the pane says so under a switch that does nothing, and no entry is written.
TEST_F(PanesTest, AnInstallFolderNoEntryCanNameIsExplainedInThePane) {
    tp.platform->loginItems = std::make_shared<platform::linuxbackend::XdgAutostartLoginItems>(
        autostart(), "/opt/caf\xE9/tolvane-launcher");
    choose("displayPreferences:");
    ViewController* pane = preferences();
    ASSERT_NE(pane, nullptr);
    QLabel* note = pane->launchAtLoginNote;
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_NE(note->text().indexOf("UTF-8"), -1) << note->text().toStdString();
    EXPECT_GE(note->height(), note->heightForWidth(note->width())) << "the note is cut off";
    EXPECT_TRUE(pane->view()->rect().contains(
        note->geometry().translated(note->parentWidget()->mapTo(pane->view(), QPoint(0, 0)))));
    EXPECT_EQ(pane->launchAtLogin->accessibleDescription(), note->text());
    EXPECT_FALSE(pane->launchAtLogin->isEnabled());
    QTest::mouseClick(pane->launchAtLogin, Qt::LeftButton, {}, QPoint(29, 12));
    EXPECT_FALSE(std::filesystem::exists(launcherEntry()));
    EXPECT_FALSE(store().boolForKey(keys::LaunchAtLoginEnabled));
    close(pane);

    // Where the entry can be written, there is no note.
    tp.platform->loginItems = std::make_shared<platform::linuxbackend::XdgAutostartLoginItems>(
        autostart(), "/opt/100%/tolvane-launcher");
    choose("displayPreferences:");
    ASSERT_NE(preferences(), nullptr);
    EXPECT_EQ(preferences()->launchAtLoginNote, nullptr);
    EXPECT_TRUE(preferences()->launchAtLogin->isEnabled());
}

TEST_F(PanesTest, ResetWarningsClearsTheFourKeysAndStaysDisabledForThisPane) {
    const char* suppressions[] = {keys::StartMessageAlertSuppression,
                                  keys::FocusTintAlertSuppression, keys::SIPStatusAlertSuppression,
                                  keys::HideDesktopIconsAlertSuppression};
    for (const char* key : suppressions)
        store().setBool(true, key);
    choose("displayPreferences:");
    QPushButton* reset = preferences()->resetWarningButton;
    QTest::mouseClick(reset, Qt::LeftButton);
    for (const char* key : suppressions) {
        EXPECT_FALSE(store().boolForKey(key)) << key;
        EXPECT_TRUE(store().objectForKey(key)) << key;
    }
    EXPECT_FALSE(reset->isEnabled());

    close(delegate.globalPreferences);
    choose("displayPreferences:");
    EXPECT_TRUE(preferences()->resetWarningButton->isEnabled()) << "a new pane";
}

TEST_F(PanesTest, EachPaneOpensOnceComesForwardAndIsNewAfterClosing) {
    auto field = [this](const std::string& action) -> PaneController* {
        if (action == "displayPreferences:")
            return preferences();
        if (action == "displayFocusModePreferences:")
            return focusPane();
        return tintPane();
    };
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"displayPreferences:", "Preferences"},
        {"displayFocusModePreferences:", "Focus Mode Preferences"},
        {"displayTintScreenPreferences:", "Tint Screen Preferences"},
    };
    for (const auto& [action, title] : cases) {
        SCOPED_TRACE(action);
        choose(action.c_str());
        PaneController* first = field(action);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->view()->windowTitle().toStdString(), title);
        EXPECT_EQ(first->view()->minimumSize(), first->view()->maximumSize());
        first->view()->hide(); // as if behind other windows: the next choice shows it again
        choose(action.c_str());
        EXPECT_EQ(field(action), first) << "one pane of each kind";
        EXPECT_TRUE(first->view()->isVisible());
        close(first);
        EXPECT_EQ(field(action), nullptr);
        choose(action.c_str());
        ASSERT_NE(field(action), nullptr);
        close(field(action));
    }
    EXPECT_EQ(Windows::installed().openPane("DVUnknownViewController", "Nothing", {}), nullptr);
}

TEST_F(PanesTest, TheMenusOwnRowsOpenTheirPanesAndLinks) {
    platform::MenuItem enable("Enable", "tintScreenEnabled:");
    delegate.tintScreenEnabled(enable); // the tint submenu's rows are enabled while it is on
    delegate.buildStatusMenu(false);
    auto& root = *delegate.mainMenu;
    for (const char* title :
         {"Tolvane Help", "Privacy Policy", "Rate on App Store", "Visit Drevalo"}) {
        SCOPED_TRACE(title);
        const std::size_t before = tp.workspace.openedURLs.size();
        ASSERT_NE(root.itemWithTitle(title), nullptr);
        EXPECT_TRUE(delegate.performAction(*root.itemWithTitle(title)));
        EXPECT_EQ(tp.workspace.openedURLs.size(), before + 1);
    }
    EXPECT_TRUE(delegate.performAction(*root.itemWithTitle("Preferences")));
    EXPECT_NE(delegate.globalPreferences, nullptr);
    for (const char* heading : {"Tint Screen", "Focus Mode"}) {
        SCOPED_TRACE(heading);
        auto* row = root.itemWithTitle(heading)->submenu->itemWithTitle("Preferences");
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(delegate.performAction(*row));
    }
    EXPECT_NE(delegate.tintScreenPreferences, nullptr);
    EXPECT_NE(delegate.focusModePreferences, nullptr);
}

TEST_F(PanesTest, TheTaskbarEntryStaysWhileAnyPaneIsOpen) {
    choose("displayPreferences:");
    choose("displayTintScreenPreferences:");
    choose("displayFocusModePreferences:");
    EXPECT_EQ(tp.app.policy, ActivationPolicy::Regular);
    close(delegate.globalPreferences);
    EXPECT_EQ(tp.app.policy, ActivationPolicy::Regular);
    close(delegate.tintScreenPreferences);
    EXPECT_EQ(tp.app.policy, ActivationPolicy::Regular);
    close(delegate.focusModePreferences);
    EXPECT_EQ(tp.app.policy, ActivationPolicy::Accessory);
}

// ---- The colour panes

platform::Color rgb(int r, int g, int b) {
    return platform::Color{r / 255.0, g / 255.0, b / 255.0, 1};
}

void expectColorNear(const platform::Color& actual, const platform::Color& expected) {
    EXPECT_NEAR(actual.red, expected.red, 1e-3);
    EXPECT_NEAR(actual.green, expected.green, 1e-3);
    EXPECT_NEAR(actual.blue, expected.blue, 1e-3);
}

// Picks a colour in the well's own picker, as the user does.
void pick(DVColorWell& well, const QColor& color) {
    QTest::mouseClick(&well, Qt::LeftButton);
    ASSERT_NE(well.colorPanel(), nullptr);
    ASSERT_TRUE(well.colorPanel()->isVisible());
    well.colorPanel()->setCurrentColor(color);
}

TEST_F(PanesTest, ColourWellIsSeededFromTheChoiceWithoutChangingIt) {
    struct Case {
        const char* label;
        bool tint;
        const char* choice;
        platform::Color expected;
    };
    const std::vector<Case> cases = {
        {"tint orange", true, "Orange Color", rgb(252, 107, 10)},
        {"tint custom", true, "Custom Color", rgb(1, 2, 3)},
        {"focus black", false, "Black Color", rgb(0, 0, 0)},
        {"focus custom", false, "Custom Color", rgb(1, 2, 3)},
        {"focus blue", false, "Blue Color", rgb(37, 121, 204)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DVTintScreen::shared().selectedTintScreenColor = c.choice;
        DVTintScreen::shared().selectedCustomTintScreenColor = rgb(1, 2, 3);
        DVFocusMode::shared().selectedDimColor = c.choice;
        DVFocusMode::shared().selectedCustomDimColor = rgb(1, 2, 3);
        choose(c.tint ? "displayTintScreenPreferences:" : "displayFocusModePreferences:");
        PaneController* pane = c.tint ? static_cast<PaneController*>(tintPane()) : focusPane();
        ASSERT_NE(pane, nullptr);
        DVColorWell* well = c.tint ? tintPane()->customColorWell : focusPane()->customColorWell;
        expectColorNear(well->color(), c.expected);
        EXPECT_EQ(well->color().alpha, 1.0);
        close(pane);
        EXPECT_EQ(c.tint ? DVTintScreen::shared().selectedTintScreenColor
                         : DVFocusMode::shared().selectedDimColor,
                  c.choice);
        EXPECT_FALSE(
            store().objectForKey(c.tint ? keys::SelectedTintScreenColor : keys::SelectedDimColor))
            << "opening and closing stores nothing";
    }
}

TEST_F(PanesTest, PickingATintRecoloursTheOverlayAtOnceAndChecksCustomColor) {
    platform::MenuItem enable("Enable", "tintScreenEnabled:");
    delegate.tintScreenEnabled(enable);
    ASSERT_TRUE(delegate.tintWindow);
    const auto& overlay = *tp.windows.windows.at(0);
    const double intensityAlpha = overlay.backgroundColor.alpha;

    choose("displayTintScreenPreferences:");
    DVColorWell* well = tintPane()->customColorWell;
    for (const QColor& picked : {QColor(10, 200, 30), QColor(120, 20, 240)}) {
        SCOPED_TRACE(picked.name().toStdString());
        pick(*well, picked);
        const platform::Color expected = rgb(picked.red(), picked.green(), picked.blue());
        EXPECT_EQ(store().stringForKey(keys::SelectedTintScreenColor), "Custom Color");
        ASSERT_TRUE(colorForKey(keys::SelectedCustomTintScreenColor));
        expectColorNear(*colorForKey(keys::SelectedCustomTintScreenColor), expected);
        expectColorNear(DVTintScreen::shared().selectedCustomTintScreenColor, expected);
        expectColorNear(overlay.backgroundColor, expected);
        EXPECT_EQ(overlay.backgroundColor.alpha, intensityAlpha) << "the intensity stays";
    }

    delegate.mainMenu = std::make_shared<platform::Menu>();
    delegate.buildTintScreenMenu(false);
    auto& submenu = *delegate.mainMenu->itemAtIndex(0).submenu;
    EXPECT_EQ(submenu.itemWithTitle("Custom Color")->state, 1);
    EXPECT_EQ(submenu.itemWithTitle("Orange Color")->state, 0);
}

TEST_F(PanesTest, AFocusColourPickedWhileOffIsOnlyStoredAndUsedWhenSwitchedOn) {
    choose("displayFocusModePreferences:");
    pick(*focusPane()->customColorWell, QColor(200, 40, 90));
    EXPECT_TRUE(tp.windows.windows.empty()) << "nothing is shown while focus mode is off";
    EXPECT_EQ(store().stringForKey(keys::SelectedDimColor), "Custom Color");
    close(delegate.focusModePreferences);

    // A later start reads the colour back.
    DVFocusMode later;
    later.loadFromStore();
    EXPECT_EQ(later.selectedDimColor, "Custom Color");
    expectColorNear(later.selectedCustomDimColor, rgb(200, 40, 90));

    platform::MenuItem enable("Enable", "focusModeEnabled:");
    delegate.focusModeEnabled(enable);
    ASSERT_FALSE(tp.windows.windows.empty());
    expectColorNear(tp.windows.windows.back()->backgroundColor, rgb(200, 40, 90));
}

} // namespace
