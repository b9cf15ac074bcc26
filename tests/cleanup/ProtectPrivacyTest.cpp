#include "cleanup/CleanupFixture.h"
#include "cleanup/DVShellUtility.h"
#include "platform/qt/QtPasteboard.h"
#include "platform/testing/ScriptedWorkspace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ProtectPrivacy : public CleanupTest {
protected:
    void running(const std::string& identifier) {
        platform::RunningApplication app;
        app.processIdentifier = 4242;
        app.bundleIdentifier = identifier;
        t.workspace.applications.push_back(app);
    }
    // A places database as the browser keeps it: two visited places, one of them bookmarked.
    void makePlaces(const std::string& profile) {
        const std::string folder = t.dir.makeDir(profile);
        auto out = DVShellUtility::shared().runShellCommand(
            "sqlite3 places.sqlite \"CREATE TABLE moz_places(id INTEGER PRIMARY KEY, url TEXT); "
            "CREATE TABLE moz_historyvisits(id INTEGER PRIMARY KEY, place_id INTEGER); "
            "CREATE TABLE moz_bookmarks(id INTEGER PRIMARY KEY, fk INTEGER); "
            "INSERT INTO moz_places VALUES(1,'https://kept.example'),(2,'https://gone.example'); "
            "INSERT INTO moz_historyvisits VALUES(1,1),(2,2); "
            "INSERT INTO moz_bookmarks VALUES(1,1),(2,NULL);\" && echo made",
            folder);
        ASSERT_EQ(out, std::optional<std::string>("made\n"));
        for (const char* name : {"cookies.sqlite", "formhistory.sqlite", "sessionstore.jsonlz4",
                                 "favicons.sqlite", "prefs.js"})
            t.dir.writeFile(profile + "/" + name, "x");
    }
    std::string query(const std::string& profile, const std::string& sql) {
        return DVShellUtility::shared()
            .runShellCommand("sqlite3 places.sqlite '" + sql + "'", t.dir / profile)
            .value_or("?");
    }
};

TEST_F(ProtectPrivacy, TheSubmenuGreysAbsentBrowsers) {
    app().buildStatusMenu(false);
    auto* top = app().mainMenu->itemWithTitle("Protect Privacy");
    ASSERT_TRUE(top && top->submenu);
    EXPECT_FALSE(top->submenu->autoenablesItems());
    std::vector<std::string> titles;
    for (const auto& row : top->submenu->itemArray())
        titles.push_back(row->isSeparator ? "-" : row->title + (row->enabled ? "" : " (off)"));
    EXPECT_EQ(titles, (std::vector<std::string>{"Clear All", "-", "Clipboard", "Finder", "Safari",
                                                "Google Chrome (off)", "Firefox (off)", "Mail",
                                                "Preview", "QuickTime Player"}));
}

TEST_F(ProtectPrivacy, BrowsersAreFoundAsBundlesInEitherApplicationsFolder) {
    t.dir.makeDir("Applications/Internet/Firefox.app/Contents");
    t.dir.makeDir("home/Applications/Google Chrome.app");
    t.dir.makeDir("Applications/Tools.app/Contents/Firefox.app"); // bundles are never entered
    relaunch();
    EXPECT_TRUE(app().protectPrivacyModel.isFirefoxPresent);
    EXPECT_TRUE(app().protectPrivacyModel.isChromePresent);
}

TEST_F(ProtectPrivacy, FirefoxKeepsBookmarkedPlacesAndLeavesOtherProfilesAlone) {
    const std::string profiles = "home/Library/Application Support/Firefox/Profiles/";
    makePlaces(profiles + "abc.default-release");
    makePlaces(profiles + "dev.dev-edition-default");
    // A profile whose name would run code if it ever reached a command line.
    const std::string hostile = profiles + "x'$(touch INJECTED)`touch INJECTED2`\n\".default";
    makePlaces(hostile);
    t.dir.writeFile("home/Library/Saved Application State/org.mozilla.firefox.savedState/w", "x");
    t.dir.makeDir("Applications/Firefox.app");
    relaunch();
    t.grants.setEnforced(true);
    t.modal.answerNextPanel(home);
    choose("Protect Privacy", "Firefox");

    EXPECT_EQ(t.modal.alerts.front().informativeText,
              "Click the Clear button in order to erase Firefox browsing history, cookies, "
              "autocomplete history, all open tabs and windows, favicons etc. from your system.");
    EXPECT_EQ(lastAlert(), "Cleanup successful / Your system is safer now!");
    for (const std::string& profile : {profiles + "abc.default-release", hostile}) {
        EXPECT_EQ(query(profile, "SELECT url FROM moz_places;"), "https://kept.example\n");
        EXPECT_EQ(query(profile, "SELECT COUNT(*) FROM moz_historyvisits;"), "0\n");
        EXPECT_FALSE(exists(profile.substr(5) + "/cookies.sqlite"));
        EXPECT_FALSE(exists(profile.substr(5) + "/sessionstore.jsonlz4"));
        EXPECT_TRUE(exists(profile.substr(5) + "/prefs.js"));
    }
    EXPECT_EQ(
        query(profiles + "dev.dev-edition-default", "SELECT COUNT(*) FROM moz_historyvisits;"),
        "2\n");
    EXPECT_TRUE(exists(profiles.substr(5) + "dev.dev-edition-default/cookies.sqlite"));
    EXPECT_FALSE(exists("Library/Saved Application State/org.mozilla.firefox.savedState"));
    struct stat st;
    for (const auto& folder : {t.dir.path(), home, t.dir / profiles})
        for (const char* marker : {"/INJECTED", "/INJECTED2"})
            EXPECT_NE(::lstat((folder + marker).c_str(), &st), 0) << folder << marker;
}

// A profile's database that is not a regular file of the profile is never handed to sqlite3:
// a FIFO (which would block it for good), a link to a database elsewhere, a second name of one.
// Such a step counts as failed, and so does a statement sqlite3 refuses; either gives the
// failure result instead of the success alert. The profile's other files are still removed.
TEST_F(ProtectPrivacy, FirefoxSkipsDatabasesThatAreNotRegularFilesOfTheProfileAndSaysItFailed) {
    const std::string profiles = "home/Library/Application Support/Firefox/Profiles/";
    const std::string profile = profiles + "abc.default-release";
    makePlaces("elsewhere");
    struct Row {
        const char* name;
        std::function<void(const std::string& places)> make;
    };
    const std::vector<Row> rows = {
        {"a link to a database elsewhere",
         [&](const std::string& places) {
             ASSERT_EQ(::symlink((t.dir / "elsewhere/places.sqlite").c_str(), places.c_str()), 0);
         }},
        {"a second name of a database elsewhere",
         [&](const std::string& places) {
             ASSERT_EQ(::link((t.dir / "elsewhere/places.sqlite").c_str(), places.c_str()), 0);
         }},
        {"a database whose journal is a FIFO",
         [&](const std::string& places) {
             makePlaces(profile);
             ASSERT_EQ(::mkfifo((places + "-journal").c_str(), 0600), 0);
         }},
        {"not a database",
         [&](const std::string&) {
             t.dir.writeFile(profile + "/places.sqlite", "junk");
         }},
        {"a FIFO",
         [](const std::string& places) {
             ASSERT_EQ(::mkfifo(places.c_str(), 0600), 0);
         }},
    };
    for (const auto& row : rows) {
        std::filesystem::remove_all(t.dir / profile);
        t.dir.makeDir(profile);
        t.dir.writeFile(profile + "/cookies.sqlite", "x");
        row.make(t.dir / profile + "/places.sqlite");
        for (const char* title : {"Firefox", "Clear All"}) {
            t.modal.alerts.clear();
            t.modal.answerNextPanel(home);
            choose("Protect Privacy", title);
            EXPECT_EQ(t.modal.alerts.front().messageText, "Confirm Cleanup") << row.name;
            EXPECT_EQ(t.modal.alerts.back().messageText, "Cleanup failed")
                << row.name << ", " << title;
            EXPECT_FALSE(exists(profile.substr(5) + "/cookies.sqlite")) << row.name;
            t.dir.writeFile(profile + "/cookies.sqlite", "x");
        }
        EXPECT_EQ(query("elsewhere", "SELECT COUNT(*) FROM moz_historyvisits;"), "2\n") << row.name;
    }
    // A profile without a database has nothing to fail at.
    std::filesystem::remove_all(t.dir / profile);
    t.dir.makeDir(profile);
    t.modal.answerNextPanel(home);
    choose("Protect Privacy", "Firefox");
    EXPECT_EQ(lastAlert(), "Cleanup successful / Your system is safer now!");
    EXPECT_FALSE(exists(profile.substr(5) + "/places.sqlite"));
}

TEST_F(ProtectPrivacy, ResultTextsAndRunningChecksFollowTheRow) {
    struct Row {
        std::string title;
        std::string runningIdentifier; // empty: nothing runs
        std::string lastAlert;
    };
    const std::vector<Row> rows = {
        {"Preview", "",
         "Cleanup Successful. Logout Required. / Your system is safer now! However, "
         "please logout of your session once after you click OK."},
        {"Clear All", "",
         "Cleanup successful. Logout Required. / Your system is safer now! "
         "However, please logout of your session once after you click OK."},
        {"Safari", "com.apple.Safari", "Safari is Running / Please quit Safari and try again."},
        {"Mail", "com.apple.mail", "Cleanup successful / Your system is safer now!"},
        {"Finder", "com.apple.finder", "Cleanup successful / Your system is safer now!"},
    };
    for (const auto& row : rows) {
        t.workspace.applications.clear();
        if (!row.runningIdentifier.empty())
            running(row.runningIdentifier);
        t.modal.answerNextPanel(home);
        choose("Protect Privacy", row.title);
        EXPECT_EQ(lastAlert(), row.lastAlert) << row.title;
    }
}

TEST_F(ProtectPrivacy, ClearAllWithAnApplicationRunningStopsBeforeAnyPanel) {
    t.dir.writeFile("home/Library/Safari/History.db", "x");
    running("com.apple.QuickTimePlayerX");
    running("com.apple.Preview");
    choose("Protect Privacy", "Clear All");
    EXPECT_TRUE(t.modal.openPanels.empty());
    EXPECT_EQ(alertTexts(), (std::vector<std::string>{
                                "Preview is Running / Please quit Preview and try again."}));
    EXPECT_TRUE(exists("Library/Safari/History.db"));
}

TEST_F(ProtectPrivacy, ClearAllRunsTheGreyedChromeCleanerToo) {
    const std::string chrome = "Library/Application Support/Google/Chrome/Default/";
    for (const char* name : {"History", "Cookies", "Web Data", "Preferences"})
        t.dir.writeFile("home/" + chrome + name, "x");
    t.dir.writeFile("home/Library/Caches/Google/Chrome/blob", "x");
    t.dir.writeFile("home/Library/Cookies/COOKIES.binarycookies_tmp", "x");
    t.dir.writeFile("home/Library/Cookies/com.other.binarycookies", "x");
    t.modal.answerNextPanel(home);
    choose("Protect Privacy", "Clear All");
    EXPECT_FALSE(exists(chrome + "History"));
    EXPECT_FALSE(exists(chrome + "Web Data"));
    EXPECT_TRUE(exists(chrome + "Preferences"));
    EXPECT_FALSE(exists("Library/Caches/Google/Chrome"));
    EXPECT_FALSE(exists("Library/Cookies/COOKIES.binarycookies_tmp"));
    EXPECT_TRUE(exists("Library/Cookies/com.other.binarycookies"));
    ASSERT_EQ(t.modal.progressRuns.size(), 1u);
    EXPECT_EQ(t.modal.progressRuns[0].title, "Clear All");
}

TEST_F(ProtectPrivacy, TheClipboardRowNeedsNoGrantAndNoConfirmation) {
    choose("Protect Privacy", "Clipboard");
    EXPECT_TRUE(t.modal.openPanels.empty());
    EXPECT_EQ(alertTexts(),
              (std::vector<std::string>{"Cleanup successful / Your system is safer now!"}));
    // On this desktop the clipboard itself is emptied.
    auto pasteboard = std::make_shared<platform::qtbackend::QtPasteboard>();
    t.platform->pasteboard = pasteboard;
    pasteboard->setString("a secret I copied");
    useFreedesktopLayout();
    choose("Protect Privacy", "Clipboard");
    EXPECT_FALSE(pasteboard->string().value_or("").size());
    EXPECT_TRUE(t.modal.openPanels.empty());
}

TEST_F(ProtectPrivacy, ACancelledPanelEndsTheFlowBeforeTheConfirmation) {
    t.dir.writeFile("home/Library/Safari/History.db", "x");
    choose("Protect Privacy", "Safari");
    EXPECT_TRUE(t.modal.alerts.empty());
    t.queue.runPending();
    EXPECT_EQ(alertTexts(),
              (std::vector<std::string>{
                  "Cleanup failed / Please grant access for the cleanup to succeed"}));
    EXPECT_TRUE(exists("Library/Safari/History.db"));
}

} // namespace
