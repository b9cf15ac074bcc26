#include "uninstaller/UninstallerFixture.h"

#include "support/FreedesktopRoot.h"

#include "formats/DesktopEntry.h"
#include "formats/ExecLine.h"
#include "layout/SystemLayout.h"
#include "platform/linux/LinuxWorkspace.h"
#include "uninstaller/DVApplications.h"

#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>
#include <fstream>

namespace {

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& name :
         QDir(QString::fromStdString(folder))
             .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDir::Name))
        names.push_back(name.toStdString());
    return names;
}

std::string contentsOf(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs with the current folder set to a folder of its own, to see nothing lands there.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& folder) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(old_); }

private:
    std::filesystem::path old_;
};

TEST(FreedesktopTrash, MovesIntoTheHomeTrashWithItsInformationEvenWithoutADataFolder) {
    testing_support::TempDir dir;
    const std::string home = dir.makeDir("home");
    ScopedEnvironment homeVar("HOME", home);
    ScopedEnvironment dataVar("XDG_DATA_HOME", home + "/.local/share"); // not there yet
    const std::string elsewhere = dir.makeDir("cwd");
    WorkingFolder cwd(elsewhere);
    const std::string file = dir.writeFile("home/notes/a b.txt", "one");
    const std::string twin = dir.writeFile("home/other/a b.txt", "two");
    dir.writeFile("home/target.txt", "kept");
    const std::string link = dir.makeSymlink("home/link", home + "/target.txt");
    const std::string folder = dir.makeDir("home/cache/Paint");
    dir.writeFile("home/cache/Paint/x", "x");

    platform::linuxbackend::FreedesktopTrash trash;
    for (const auto& path : {file, twin, link, folder}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(trash.trashItem(path));
        EXPECT_FALSE(exists(path));
    }
    EXPECT_TRUE(entriesOf(elsewhere).empty());
    EXPECT_TRUE(exists(home + "/target.txt"));

    const std::string trashFolder = home + "/.local/share/Trash";
    const auto files = entriesOf(trashFolder + "/files");
    ASSERT_EQ(files.size(), 4u);
    std::map<std::string, std::string> originals;
    for (const auto& name : files) {
        auto info = readTrashInfo(trashFolder + "/info/" + name + ".trashinfo");
        originals[percentDecoded(info["Path"])] = name;
    }
    EXPECT_EQ(originals.size(), 4u);
    for (const auto& path : {file, twin, link, folder})
        EXPECT_TRUE(originals.contains(path)) << path;
    EXPECT_EQ(contentsOf(trashFolder + "/files/" + originals[file]), "one");
    EXPECT_EQ(contentsOf(trashFolder + "/files/" + originals[twin]), "two");
    struct stat st;
    EXPECT_EQ(::lstat((trashFolder + "/files/" + originals[link]).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(FreedesktopTrash, AFailedMoveLeavesTheItemAndReportsIt) {
    testing_support::TempDir dir;
    const std::string home = dir.makeDir("home");
    ScopedEnvironment homeVar("HOME", home);
    ScopedEnvironment dataVar("XDG_DATA_HOME", home + "/.local/share");
    const std::string file = dir.writeFile("home/locked/file", "stay");
    platform::linuxbackend::FreedesktopTrash trash;
    for (const std::string& path :
         {std::string(), std::string("relative/file"), std::string("/"), home + "/missing"})
        EXPECT_FALSE(trash.trashItem(path)) << path;
    {
        ImmutableMark mark(home + "/locked");
        if (!mark.ok())
            GTEST_SKIP() << "this file system cannot mark files immutable";
        EXPECT_FALSE(trash.trashItem(file));
    }
    EXPECT_EQ(contentsOf(file), "stay");
    EXPECT_TRUE(entriesOf(home + "/.local/share/Trash/files").empty());
    EXPECT_TRUE(entriesOf(home + "/.local/share/Trash/info").empty());
}

TEST(LaunchArguments, ExecFieldCodesExpandAsTheEntryFormatSays) {
    struct Case {
        std::string keys;
        std::optional<std::vector<std::string>> arguments;
    };
    const std::string entryPath = "/home/ann/.local/share/applications/paint.desktop";
    const std::vector<Case> cases = {
        {"Exec=paint %U\n", std::vector<std::string>{"paint"}},
        {"Exec=\"/opt/My App/run\" --name=%c %F\nName=Paint\n",
         std::vector<std::string>{"/opt/My App/run", "--name=Paint"}},
        {"Exec=tool %i %k\nIcon=paint\n",
         std::vector<std::string>{"tool", "--icon", "paint", entryPath}},
        {"Exec=tool %i %c\nName=Paint\n", std::vector<std::string>{"tool", "Paint"}},
        {"Exec=echo 100%%\n", std::vector<std::string>{"echo", "100%"}},
        {"Exec=env A=1 prog %u %d %n\n", std::vector<std::string>{"env", "A=1", "prog"}},
        {"Exec=\"unterminated\n", std::nullopt},
        {"Name=No Exec\n", std::nullopt},
        {"Exec=%f\n", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.keys);
        auto entry =
            platform::DesktopEntry::parse("[Desktop Entry]\nType=Application\n" + test.keys);
        ASSERT_TRUE(entry);
        EXPECT_EQ(platform::launchArguments(*entry, entryPath), test.arguments);
    }
}

TEST(LaunchApplication, StartsTheEntrysCommandDetached) {
    testing_support::TestPlatform env;
    const std::string out = env.dir / "home/started";
    const std::string entry = testing_support::writeDesktopEntry(
        env.dir, "home/.local/share/applications/org.example.Paint.desktop",
        "Name=Painted\nExec=/bin/sh -c \"echo %c > " + out + "\" %U\n");
    platform::linuxbackend::LinuxWorkspace workspace;
    EXPECT_TRUE(workspace.launchApplication(entry));
    EXPECT_TRUE(QTest::qWaitFor([&] { return contentsOf(out) == "Painted\n"; }, 20000));
    EXPECT_FALSE(workspace.launchApplication(env.dir / "home/missing.desktop"));
    EXPECT_FALSE(workspace.launchApplication("relative.desktop"));
}

// On this desktop an application is its desktop entry and the program it starts from the home;
// uninstalling moves both, with the program's own folders, to the Trash.
TEST(FreedesktopUninstall, AnEntryAndItsFilesGoToTheTrash) {
    UninstallerFixture f(false);
    const std::string home = f.env.home;
    auto& layout = f.env.platform->locations;
    layout = testing_support::freedesktopLayout(f.env.dir.path(), {{"PATH", home + "/.local/bin"}});
    layout.applicationsFolder = f.env.dir.makeDir("home/.local/share/applications");
    f.env.dir.makeDir("system/var");
    const std::string program = f.env.dir.writeFile("home/.local/opt/Paint/paint", "#!/bin/sh\n");
    ::chmod(program.c_str(), 0755);
    const std::string entry = testing_support::writeDesktopEntry(
        f.env.dir, "home/.local/share/applications/org.example.Paint.desktop",
        "Name=Paint\nExec=" + program + " %U\n");
    const std::string config = f.env.dir.writeFile("home/.config/Paint/settings.json", "{}");
    const std::string cache = f.env.dir.writeFile("home/.cache/Paint/data", "x");
    DVApplications::shared().reloadApplications();
    f.delegate->applicationDidFinishLaunching();
    f.env.modal.alerts.clear();

    f.delegate->mainMenu = std::make_shared<platform::Menu>();
    f.delegate->buildUninstallMenu();
    const auto* row = f.delegate->mainMenu->itemAtIndex(0).submenu->itemWithTitle("Paint");
    ASSERT_NE(row, nullptr);
    auto uninstall = row->submenu->itemAtIndex(1);
    EXPECT_EQ(uninstall.toolTip, entry);
    for (const auto& folder : {home, layout.applicationsFolder, f.env.systemRoot + "/var"})
        f.env.modal.answerNextPanel(folder);
    f.delegate->performAction(uninstall);
    ASSERT_EQ(UninstallerRegistries::shared().openUninstallWindows.size(), 1u);
    QPointer<DVUninstallerViewController> c =
        UninstallerRegistries::shared().openUninstallWindows[0];
    EXPECT_EQ(c->windowTitle().toStdString(), "Uninstall Paint");
    ASSERT_TRUE(QTest::qWaitFor([&] { return c && UninstallerFixture::searchFinished(c); }, 60000));
    for (const auto& path :
         {entry, home + "/.local/opt/Paint", home + "/.config/Paint", home + "/.cache/Paint"})
        EXPECT_GE(rowOfPath(c, path), 0) << path;

    c->deleteButton->click();
    ASSERT_FALSE(f.env.modal.alerts.empty());
    EXPECT_EQ(f.env.modal.alerts.back().messageText, "Successful");
    EXPECT_FALSE(exists(entry));
    EXPECT_FALSE(exists(program));
    EXPECT_FALSE(exists(config));
    EXPECT_TRUE(exists(home + "/.local/share/Trash/info/org.example.Paint.desktop.trashinfo"));
    EXPECT_TRUE(DVApplications::shared().applicationsSorted.empty());
}

} // namespace
