#include "support/FileTestHelpers.h"
#include "support/TestPlatform.h"
#include "uninstaller/DVRelatedFiles.h"

#include <gtest/gtest.h>

namespace {

// A synthetic home and system root with one related item in each place the search looks,
// in the order it looks there, and decoys around them.
struct SyntheticMachine {
    testing_support::TestPlatform env;
    std::string bundle;
    std::vector<std::string> expected;

    SyntheticMachine() {
        bundle = writeBundle(env.dir, "Applications/PaintPro.app",
                             {{"CFBundleName", "PaintPro"},
                              {"CFBundleExecutable", "PaintPro"},
                              {"CFBundleIdentifier", "com.acme.dt.PaintPro"}});
        expected.push_back("Applications/PaintPro.app");
        auto file = [&](const std::string& path) {
            env.dir.writeFile(path, "x");
        };
        auto dir = [&](const std::string& path) {
            env.dir.makeDir(path);
        };
        auto found = [&](const std::string& path, bool folder = false) {
            folder ? dir(path) : file(path);
            expected.push_back(path);
        };
        const std::string H = "home";
        const std::string L = "home/Library";

        found("system/private/var/db/receipts/com.acme.dt.PaintPro.bom"); // 1
        file("system/private/var/db/receipts/com.acme.dt.PaintPro.pkg");
        file("system/private/var/db/receipts/com.acme.dt.PaintPro.BOM");
        found(L + "/Preferences/com.acme.dt.PaintPro.plist"); // 2
        file(L + "/Preferences/com.acme.dt.Updater.plist");
        file(L + "/Preferences/Acme.plist");
        found(L + "/Preferences/ByHost/com.acme.dt.PaintPro.0123.plist");                     // 3
        found(L + "/Application Support/com.apple.sharedfilelist/com.acme.dt.paintpro.sfl2"); // 4
        found(L + "/Cookies/com.acme.dt.PaintPro.binarycookies");                             // 5
        file(L + "/Cookies/COM.ACME.DT.shared.PaintPro");
        found(
            L +
            "/Application Support/com.apple.sharedfilelist/"
            "com.apple.LSSharedFileList.ApplicationRecentDocuments/com.acme.dt.paintpro.sfl2"); // 6
        found(L + "/Logs/DiagnosticReports/PaintPro_2024-01-01.crash");                         // 7
        file(L + "/PaintPro/cache");                                                            // 8
        found(L + "/PaintPro/PaintPro.db");
        file(L + "/PaintPro.log"); // a plain file directly in the Library is not kept
        found(L + "/WebKit/com.acme.dt.PaintPro", true);                          // 9
        found(L + "/Containers/com.acme.dt.PaintPro", true);                      // 10
        found("system/Library/Logs/DiagnosticReports/PaintPro-2024.ips");         // 11
        found(L + "/Application Support/PaintPro", true);                         // 12
        found("system/private/var/folders/xy/user/C/com.acme.dt.PaintPro", true); // 13
        found("system/private/var/folders/xy/user/T/PaintPro.tmp");
        found("system/private/var/db/BootCaches/UUID-1/com.acme.dt.PaintPro.playlist"); // 14
        found(H + "/.paintpro");                                                        // 15
        file(H + "/paintpro");
        found(L + "/Application Scripts/com.acme.dt.PaintPro", true);                      // 16
        found(L + "/Caches/com.acme.dt.PaintPro", true);                                   // 17
        found(L + "/Caches/CloudKit/com.acme.dt.PaintPro", true);                          // 18
        found(L + "/Caches/com.apple.nsurlsessiond/Downloads/com.acme.dt.PaintPro", true); // 19
        found(L + "/Caches/com.apple.helpd/Generated/com.acme.dt.PaintPro.help");          // 20
        found(L + "/Saved Application State/com.acme.dt.PaintPro.savedState", true);       // 21
        found(L + "/Application Support/CloudDocs/session/containers/iCloud.com.acme.dt.PaintPro",
              true);                                                            // 22
        found(L + "/LaunchAgents/com.acme.dt.PaintPro.helper.plist");           // 23
        found(L + "/Group Containers/group.com.acme.dt.shared.PaintPro", true); // 24
        found(H + "/.config/paintpro", true);                                   // 25
        file(H + "/.config/paintpro/settings.json");
        found(H + "/.config/misc/paintpro.json");
        file(H + "/.config/misc/other.json");
    }
};

TEST(FindRelatedFiles, VisitsEveryPlaceInOrder) {
    SyntheticMachine machine;
    const auto result = findRelatedFiles(machine.bundle);
    EXPECT_EQ(relativePaths(result, machine.env.dir.path()), machine.expected);
    EXPECT_TRUE(result.front().hasDirectoryPath());
}

TEST(FindRelatedFiles, WithoutAHomeFolderOnlyTheSystemPlacesAreRead) {
    SyntheticMachine machine;
    machine.env.userDatabase.home.reset();
    std::vector<std::string> expected;
    for (const auto& path : machine.expected)
        if (path.rfind("home/", 0) != 0)
            expected.push_back(path);
    EXPECT_EQ(relativePaths(findRelatedFiles(machine.bundle), machine.env.dir.path()), expected);
}

TEST(FindRelatedFiles, AnApplicationWithNothingAroundYieldsOnlyItsBundle) {
    testing_support::TestPlatform env;
    const std::string lonely = writeBundle(env.dir, "Applications/Lonely.app",
                                           {{"CFBundleIdentifier", "org.example.Lonely"}});
    env.dir.writeFile("home/Library/Preferences/com.acme.dt.PaintPro.plist", "");
    EXPECT_EQ(relativePaths(findRelatedFiles(lonely), env.dir.path()),
              std::vector<std::string>{"Applications/Lonely.app"});
}

} // namespace
