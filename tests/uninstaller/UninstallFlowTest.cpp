#include "uninstaller/UninstallerFixture.h"

#include "uninstaller/DVApplications.h"
#include "uninstaller/DVUninstaller.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::vector<std::string> titlesOf(const platform::Menu& menu) {
    std::vector<std::string> titles;
    for (const auto& item : menu.itemArray())
        titles.push_back(item->isSeparator ? "---" : item->title);
    return titles;
}

platform::MenuItem rowFor(const std::string& action, const std::string& path) {
    platform::MenuItem item("", action, "");
    item.toolTip = path;
    return item;
}

struct FlowFixture : UninstallerFixture {
    FlowFixture() {
        env.dir.makeDir("system/private/var");
        delegate->applicationDidFinishLaunching();
        env.modal.alerts.clear(); // the welcome
    }
    // The person picks each folder in turn; absent cancels that panel.
    void grantInTurn(const std::vector<std::optional<std::string>>& picks) {
        for (const auto& pick : picks)
            env.modal.answerNextPanel(pick);
    }
    void grantAll() { grantInTurn({env.home, env.applications, env.systemRoot + "/private/var"}); }
    bool perform(const std::string& action, const std::string& path) {
        auto item = rowFor(action, path);
        return delegate->performAction(item);
    }
    std::size_t openWindows() const {
        return UninstallerRegistries::shared().openUninstallWindows.size();
    }
};

TEST(UninstallMenu, ListsTheCatalogueWithoutExcludedAppsOrTheProgramAndTheHistory) {
    FlowFixture f;
    writeBundle(f.env.dir, "Applications/Xcode.app", {{"CFBundleName", "Xcode"}});
    writeBundle(f.env.dir, "Applications/Tolvane.app", {{"CFBundleName", "Tolvane"}});
    writeBundle(f.env.dir, "Applications/Atlas.app", {{"CFBundleName", "Atlas"}});
    DVApplications::shared().reloadApplications();
    f.delegate->systemApps = {f.env.applications + "/Xcode.app"};
    for (std::optional<std::string> name :
         std::vector<std::optional<std::string>>{"/gone/Old.app", std::nullopt}) {
        auto record = std::make_shared<UninstalledApp>();
        if (name)
            record->appName = platform::Url::fileURLWithPath(*name, true);
        DVUninstaller::shared().addUninstalledApp(record);
    }

    f.delegate->mainMenu = std::make_shared<platform::Menu>();
    f.delegate->buildUninstallMenu();
    ASSERT_EQ(f.delegate->mainMenu->numberOfItems(), 1u);
    const auto& top = f.delegate->mainMenu->itemAtIndex(0);
    EXPECT_EQ(top.title, "Uninstall Applications");
    EXPECT_TRUE(top.action.empty());
    EXPECT_FALSE(top.isBold());
    const auto& menu = *top.submenu;
    EXPECT_EQ(titlesOf(menu),
              (std::vector<std::string>{"Uninstallation History", "---", "Reload Apps", "---",
                                        "Atlas", "PaintPro"}));
    EXPECT_EQ(menu.itemAtIndex(2).action, "reloadApps:");
    for (std::size_t i = 4; i < menu.numberOfItems(); ++i) {
        const auto& row = menu.itemAtIndex(i);
        EXPECT_TRUE(row.toolTip.empty());
        ASSERT_NE(row.submenu, nullptr);
        EXPECT_EQ(titlesOf(*row.submenu), (std::vector<std::string>{"Open", "Uninstall"}));
        const std::string path = f.env.applications + "/" + row.title + ".app";
        EXPECT_EQ(row.submenu->itemAtIndex(0).action, "openApp:");
        EXPECT_EQ(row.submenu->itemAtIndex(1).action, "uninstallApp:");
        for (const auto& item : row.submenu->itemArray()) {
            EXPECT_EQ(item->toolTip, path);
            EXPECT_TRUE(item->keyEquivalent.empty());
        }
    }
    // The record whose bundle is gone keeps its row; the one without a bundle has none.
    const auto& history = *menu.itemAtIndex(0).submenu;
    EXPECT_EQ(titlesOf(history), std::vector<std::string>{"Old"});
    EXPECT_EQ(history.itemAtIndex(0).action, "showUninstalledApp:");
    EXPECT_EQ(history.itemAtIndex(0).toolTip, "/gone/Old.app");
    for (const char* action : {"reloadApps:", "openApp:", "uninstallApp:", "showUninstalledApp:"})
        EXPECT_TRUE(AppDelegate::hasHandlerForAction(action)) << action;
}

TEST(UninstallFlow, MissingApplicationOffersAReload) {
    struct Case {
        const char* action;
        int answer; // 1000 "Reload Apps", 1001 "Cancel"
        bool listedAfterwards;
    };
    for (const Case test : {Case{"uninstallApp:", 1000, false}, Case{"uninstallApp:", 1001, true},
                            Case{"openApp:", 1000, false}}) {
        SCOPED_TRACE(std::string(test.action) + " " + std::to_string(test.answer));
        FlowFixture f;
        const auto url = platform::Url::fileURLWithPath(f.bundle);
        std::filesystem::remove_all(f.bundle);
        f.env.modal.answerNext({test.answer, false});
        EXPECT_TRUE(f.perform(test.action, f.bundle));
        ASSERT_EQ(f.env.modal.alerts.size(), 1u);
        const auto& alert = f.env.modal.alerts[0];
        EXPECT_EQ(alert.messageText, "App Missing");
        EXPECT_EQ(alert.informativeText, "Please refresh by clicking Reload Apps");
        EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Reload Apps", "Cancel"}));
        const auto& catalogue = DVApplications::shared().applicationsSorted;
        EXPECT_EQ(std::count(catalogue.begin(), catalogue.end(), url) == 1, test.listedAfterwards);
        EXPECT_TRUE(f.env.modal.openPanels.empty());
        EXPECT_EQ(f.openWindows(), 0u);
        EXPECT_TRUE(f.env.workspace.openedURLs.empty());
    }
}

TEST(UninstallFlow, RunningApplicationIsRefusedBeforeAnyGrant) {
    FlowFixture f;
    platform::RunningApplication running;
    running.processIdentifier = 4242;
    running.bundleIdentifier = "com.acme.PaintPro";
    f.env.workspace.applications = {running};
    f.perform("uninstallApp:", f.bundle);
    ASSERT_EQ(f.env.modal.alerts.size(), 1u);
    EXPECT_EQ(f.env.modal.alerts[0].messageText, "PaintPro is Running");
    EXPECT_EQ(f.env.modal.alerts[0].informativeText, "Please quit PaintPro and try again.");
    EXPECT_EQ(f.env.modal.alerts[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(f.env.modal.openPanels.empty());
    EXPECT_EQ(f.openWindows(), 0u);
}

TEST(UninstallFlow, GrantsInOrderThenOneWindowPerApplication) {
    FlowFixture f;
    f.grantAll();
    f.perform("uninstallApp:", f.bundle);
    ASSERT_EQ(f.env.modal.openPanels.size(), 3u);
    const char* note =
        "\".\n(The Open button will be enabled when you have selected the correct folder.)";
    EXPECT_EQ(f.env.modal.openPanels[0].message,
              std::string("Click Open to select the home folder: \"home") + note);
    EXPECT_EQ(f.env.modal.openPanels[1].message,
              std::string("Click Open to select the applications folder: \"Applications") + note);
    EXPECT_EQ(f.env.modal.openPanels[2].message,
              std::string("Click Open to select the systems folder: \"/private/var") + note);
    for (const auto& panel : f.env.modal.openPanels)
        EXPECT_EQ(panel.title, "Select Folder");
    ASSERT_EQ(f.openWindows(), 1u);
    QPointer<DVUninstallerViewController> first =
        UninstallerRegistries::shared().openUninstallWindows[0];
    EXPECT_EQ(first->windowTitle().toStdString(), "Uninstall PaintPro.app");
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->minimumSize(), first->maximumSize());

    // Again while it is open: no second window, no panel (the grants are stored now).
    f.perform("uninstallApp:", f.bundle);
    EXPECT_EQ(f.env.modal.openPanels.size(), 3u);
    ASSERT_EQ(f.openWindows(), 1u);
    EXPECT_EQ(UninstallerRegistries::shared().openUninstallWindows[0], first.data());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !first || UninstallerFixture::searchFinished(first); },
                                60000));

    // Closed, then again: a new window without any panel.
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    f.perform("uninstallApp:", f.bundle);
    EXPECT_EQ(f.env.modal.openPanels.size(), 3u);
    EXPECT_EQ(f.openWindows(), 1u);
    EXPECT_TRUE(f.env.modal.alerts.empty());
}

TEST(UninstallFlow, RefusedGrantOpensNothingAndAsksNoFurther) {
    FlowFixture f;
    f.grantInTurn({f.env.home, std::nullopt});
    f.perform("uninstallApp:", f.bundle);
    EXPECT_EQ(f.env.modal.openPanels.size(), 2u);
    EXPECT_EQ(f.openWindows(), 0u);
    // The refusal comes a moment after the panel has gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.env.modal.alerts.empty(); }, 10000));
    EXPECT_EQ(f.env.modal.alerts[0].messageText, "Cleanup failed");
    EXPECT_EQ(f.env.modal.alerts[0].informativeText,
              "Please grant access for the uninstaller to work");
    EXPECT_EQ(f.openWindows(), 0u);
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<DVUninstallerViewController*>(window), nullptr);
}

TEST(UninstallFlow, OpenLaunchesAnApplicationThatIsThere) {
    FlowFixture f;
    f.perform("openApp:", f.bundle);
    EXPECT_EQ(f.env.workspace.openedURLs,
              std::vector<std::string>{platform::Url::fileURLWithPath(f.bundle).absoluteString()});
    EXPECT_TRUE(f.env.modal.alerts.empty());
    // A row without a path does nothing.
    for (const char* action : {"openApp:", "uninstallApp:", "showUninstalledApp:"})
        f.perform(action, "");
    EXPECT_EQ(f.env.workspace.openedURLs.size(), 1u);
    EXPECT_TRUE(f.env.modal.alerts.empty());
    EXPECT_TRUE(f.env.modal.openPanels.empty());
}

TEST(UninstallFlow, HistoryEntryOpensOneReadOnlyWindow) {
    FlowFixture f;
    auto record = std::make_shared<UninstalledApp>();
    record->appName = platform::Url::fileURLWithPath(f.bundle, true);
    auto item = std::make_shared<AppRelatedData>();
    item->filePath = platform::Url::fileURLWithPath(f.preferencesFile);
    item->isSelected = true;
    record->appRelatedData = {item};
    DVUninstaller::shared().addUninstalledApp(record);

    f.perform("showUninstalledApp:", f.bundle);
    f.perform("showUninstalledApp:", f.bundle);
    const auto& history = UninstallerRegistries::shared().openHistoryWindows;
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]->windowTitle().toStdString(), "PaintPro.app [Uninstallation History]");
    EXPECT_EQ(history[0]->minimumSize(), history[0]->maximumSize());
    EXPECT_TRUE(history[0]->deleteButton->isHidden());
    EXPECT_EQ(history[0]->numberOfRowsInTableView(), 1);
    EXPECT_TRUE(f.env.modal.openPanels.empty());
    EXPECT_EQ(f.env.app.policy, platform::ActivationPolicy::Regular);
    history[0]->close();
    EXPECT_EQ(f.env.app.policy, platform::ActivationPolicy::Accessory);
}

} // namespace
