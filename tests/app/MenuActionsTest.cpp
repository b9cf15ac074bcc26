#include "app/AppDelegate.h"
#include "settings/DVClearClipboardFormatting.h"
#include "settings/DVFocusMode.h"
#include "settings/DVTintScreen.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Rows the menu shows whose tools do not answer yet: choosing one only closes the menu. When a
// tool lands, its action leaves this list.
const std::set<std::string> expectedWithoutHandler{};

void collectActions(const platform::Menu& menu, std::set<std::string>& actions) {
    for (const auto& row : menu.itemArray()) {
        if (!row->action.empty())
            actions.insert(row->action);
        if (row->submenu)
            collectActions(*row->submenu, actions);
    }
}

// Every tool on and every tool off, so the rows each state adds are walked.
std::set<std::string> actionsOfBuiltMenus() {
    std::set<std::string> actions;
    for (bool on : {false, true}) {
        auto t = testing_support::makeTestPlatform();
        AppDelegate delegate;
        delegate.focusModeModel.isFocusModeEnabled = on;
        delegate.tintScreenModel.isTintScreenEnabled = on;
        delegate.hideDesktopIconsModel.isHideDesktopIconsEnabled = on;
        delegate.highlightMouseClicksModel.isHighlightMouseClicksEnabled = on;
        delegate.preventSleepModel.isPreventSleepEnabled = on;
        delegate.clipboardModel.isClipboardEnabled = on;
        delegate.clearClipboardFormattingModel.isAutoClearClipboardFormattingEnabled = on;
        delegate.buildStatusMenu(false);
        collectActions(*delegate.mainMenu, actions);
    }
    return actions;
}

} // namespace

TEST(MenuActions, EveryBuiltRowHasAHandlerButTheToolsStillToCome) {
    const std::set<std::string> actions = actionsOfBuiltMenus();
    // The walk reaches into the submenus, not only the root.
    EXPECT_TRUE(actions.contains("tintColorClicked:"));
    EXPECT_TRUE(actions.contains("sizeClicked:"));

    std::set<std::string> withoutHandler;
    for (const auto& action : actions)
        if (!AppDelegate::hasHandlerForAction(action))
            withoutHandler.insert(action);
    for (const auto& action : withoutHandler)
        EXPECT_TRUE(expectedWithoutHandler.contains(action)) << action << " has no handler";
    for (const auto& action : expectedWithoutHandler) {
        EXPECT_TRUE(actions.contains(action)) << action << " is no longer in the menu";
        EXPECT_FALSE(AppDelegate::hasHandlerForAction(action))
            << action << " has a handler now: take it off the expected list";
    }
}
