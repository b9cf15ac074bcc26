#include "uninstaller/UninstallerFixture.h"

#include "platform/UserDefaults.h"
#include "settings/PreferenceKeys.h"
#include "uninstaller/DVUninstaller.h"

#include <gtest/gtest.h>

#include <random>

// Uninstaller windows search on workers while the main thread opens and closes windows: a
// closed window's search must show nothing, store nothing and leave the registries consistent.
namespace {

constexpr int kApplications = 4;
constexpr int kItemsEach = 24; // above the warning limit: a wrongly shown list would alert

std::vector<std::string> writeApplications(UninstallerFixture& f) {
    std::vector<std::string> bundles;
    for (int a = 0; a < kApplications; ++a) {
        const std::string name = "Tool" + std::to_string(a);
        bundles.push_back(
            writeBundle(f.env.dir, "Applications/" + name + ".app",
                        {{"CFBundleName", name}, {"CFBundleIdentifier", "com.acme." + name}}));
        for (int i = 0; i < kItemsEach; ++i)
            f.env.dir.writeFileOfSize("home/Library/Logs/DiagnosticReports/" + name + "_" +
                                          std::to_string(i) + ".crash",
                                      100);
        for (int i = 0; i < 200; ++i)
            f.env.dir.writeFileOfSize(
                "home/Library/Application Support/" + name + "/data/" + std::to_string(i), 10);
    }
    return bundles;
}

TEST(UninstallerWindowsThreads, ClosingWhileSearchingShowsAndStoresNothing) {
    UninstallerFixture f(false);
    const auto bundles = writeApplications(f);
    std::mt19937 random(20261218);
    std::vector<QPointer<DVUninstallerViewController>> open;
    std::size_t finishedBeforeClose = 0;

    for (int round = 0; round < 40; ++round) {
        const int opened = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < opened; ++i) {
            const auto& bundle = bundles[random() % bundles.size()];
            open.emplace_back(openUninstallerWindow(platform::Url::fileURLWithPath(bundle), false,
                                                    false, "Uninstall"));
        }
        // Let some searches finish and others not.
        for (unsigned spins = random() % 4; spins > 0; --spins)
            QCoreApplication::processEvents();
        std::erase_if(open, [&](const QPointer<DVUninstallerViewController>& c) {
            if (!c || random() % 2 != 0)
                return false;
            finishedBeforeClose += UninstallerFixture::searchFinished(c) ? 1 : 0;
            c->close();
            return true;
        });
        // The registries hold each open application once, with its URL at the same index.
        auto& registries = UninstallerRegistries::shared();
        const auto urls = registries.scanningAppURLs();
        ASSERT_EQ(urls.size(), registries.openUninstallWindows.size());
        for (std::size_t i = 0; i < urls.size(); ++i)
            EXPECT_EQ(registries.openUninstallWindows[i]->appPath, urls[i]);
    }
    for (auto& c : open) {
        if (c) {
            finishedBeforeClose += UninstallerFixture::searchFinished(c) ? 1 : 0;
            c->close();
        }
    }
    uninstallerwindow::waitForBackgroundWork();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();

    // Only lists shown before their window closed warned; nothing was recorded.
    EXPECT_EQ(f.env.modal.alerts.size(), finishedBeforeClose);
    for (const auto& alert : f.env.modal.alerts)
        EXPECT_EQ(alert.messageText, "Warning! Too many files detected in this scan!");
    EXPECT_TRUE(DVUninstaller::shared().uninstalledApps.empty());
    EXPECT_FALSE(f.env.platform->defaults->objectForKey(keys::UninstalledApplications));
    EXPECT_TRUE(UninstallerRegistries::shared().openUninstallWindows.empty());
    EXPECT_TRUE(UninstallerRegistries::shared().scanningAppURLs().empty());
    EXPECT_TRUE(UninstallerRegistries::shared().openHistoryWindows.empty());
    EXPECT_EQ(f.env.app.policy, platform::ActivationPolicy::Accessory);
}

TEST(UninstallerWindowsThreads, ClosedBeforeItsResultArrivesNeverShowsIt) {
    UninstallerFixture f(false);
    const auto bundles = writeApplications(f);
    for (int round = 0; round < 10; ++round) {
        QPointer<DVUninstallerViewController> c = openUninstallerWindow(
            platform::Url::fileURLWithPath(bundles[0]), false, false, "Uninstall");
        // The search may well be done, but its result waits in the event queue.
        uninstallerwindow::waitForBackgroundWork();
        c->close();
        QCoreApplication::processEvents();
    }
    uninstallerwindow::waitForBackgroundWork();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.env.modal.alerts.empty());
    EXPECT_TRUE(DVUninstaller::shared().uninstalledApps.empty());
    EXPECT_EQ(f.env.app.policy, platform::ActivationPolicy::Accessory);
}

} // namespace
