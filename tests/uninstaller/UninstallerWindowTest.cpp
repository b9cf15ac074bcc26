#include "uninstaller/UninstallerFixture.h"

#include "platform/UserDefaults.h"
#include "platform/linux/PathGrants.h"
#include "settings/PreferenceKeys.h"
#include "ui/ByteCount.h"
#include "uninstaller/DVApplications.h"
#include "uninstaller/DVUninstaller.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>
#include <filesystem>
#include <regex>

namespace {

using testing_support::TestPlatform;

std::vector<std::string> alertTitles(const TestPlatform& env) {
    std::vector<std::string> titles;
    for (const auto& alert : env.modal.alerts)
        titles.push_back(alert.messageText);
    return titles;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& name :
         QDir(QString::fromStdString(folder))
             .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDir::Name))
        names.push_back(name.toStdString());
    return names;
}

TEST(UninstallerWindow, ReviewListsEveryFoundItemInSevenColumns) {
    UninstallerFixture f;
    auto* c = f.openAndWait(f.bundle);
    ASSERT_NE(c, nullptr);

    EXPECT_EQ(c->windowTitle().toStdString(), "Uninstall PaintPro.app");
    EXPECT_EQ(c->minimumSize(), c->maximumSize()); // not resizable
    ASSERT_EQ(c->tableView->model()->columnCount(), 7);
    const std::vector<std::string> identifiers = {"CheckboxID", "IconID",   "NameID",     "PathID",
                                                  "SizeID",     "RevealID", "QuickLookID"};
    for (int column = 0; column < 7; ++column)
        EXPECT_EQ(
            c->tableView->model()->headerData(column, Qt::Horizontal, Qt::UserRole).toString(),
            QString::fromStdString(identifiers[static_cast<std::size_t>(column)]));

    const auto expected = f.foundItems();
    ASSERT_EQ(c->numberOfRowsInTableView(), static_cast<int>(expected.size()));
    std::uint64_t total = 0;
    for (const auto& item : expected) {
        SCOPED_TRACE(item.path);
        const int row = rowOfPath(c, item.path);
        ASSERT_GE(row, 0);
        EXPECT_EQ(cellText(c, row, "NameID"), item.name);
        std::string folder = item.path.substr(1, item.path.rfind('/') - 1);
        EXPECT_EQ(cellText(c, row, "PathID"), folder);
        EXPECT_NE(cellText(c, row, "PathID").front(), '/');
        EXPECT_EQ(cellText(c, row, "SizeID"),
                  formatByteCount(static_cast<std::int64_t>(item.size)));
        ASSERT_NE(tickBox(c, row), nullptr);
        EXPECT_TRUE(tickBox(c, row)->isChecked());
        for (const char* id :
             {"CheckboxID", "IconID", "NameID", "PathID", "SizeID", "RevealID", "QuickLookID"})
            EXPECT_TRUE(cell(c, row, id)->isEnabled()) << id;
        EXPECT_FALSE(cell(c, row, "IconID")->icon().isNull());
        total += item.size;
    }
    EXPECT_EQ(c->fileSelectedInfo->text().toStdString(),
              "4 files selected (" + formatByteCount(static_cast<std::int64_t>(total)) + ")");
    EXPECT_EQ(c->deleteDetailedInfo->text().toStdString(),
              "Please review each file before deleting.");
    EXPECT_TRUE(c->deleteButton->isEnabled());
    EXPECT_FALSE(c->deleteButton->isHidden());
    EXPECT_TRUE(f.env.modal.alerts.empty());
    // The window is registered and the program shows in the taskbar.
    EXPECT_EQ(UninstallerRegistries::shared().openUninstallWindows,
              std::vector<DVUninstallerViewController*>{c});
    EXPECT_EQ(UninstallerRegistries::shared().scanningAppURLs(),
              std::vector<platform::Url>{platform::Url::fileURLWithPath(f.bundle)});
    EXPECT_EQ(f.env.app.policy, platform::ActivationPolicy::Regular);

    // Reveal and preview act on the row's file.
    cell(c, rowOfPath(c, f.preferencesFile), "RevealID")->click();
    ASSERT_EQ(f.env.workspace.revealedURLs.size(), 1u);
    EXPECT_EQ(f.env.workspace.revealedURLs[0][0].path(), f.preferencesFile);
    cell(c, rowOfPath(c, f.supportFolder), "QuickLookID")->click();
    EXPECT_EQ(c->previewPanelPreviewItemAtIndex(0)->path(), f.supportFolder);
    ASSERT_NE(c->previewWindow(), nullptr);
    auto* entries = c->previewWindow()->findChild<QWidget*>("previewEntries");
    EXPECT_NE(entries, nullptr) << "a folder previews as its entries";

    // Closing: unregistered, back to tray-only.
    c->close();
    EXPECT_TRUE(UninstallerRegistries::shared().openUninstallWindows.empty());
    EXPECT_TRUE(UninstallerRegistries::shared().scanningAppURLs().empty());
    EXPECT_EQ(f.env.app.policy, platform::ActivationPolicy::Accessory);
}

TEST(UninstallerWindow, TickingFollowsTheSelectionSummaryAndTheButton) {
    UninstallerFixture f;
    auto* c = f.openAndWait(f.bundle);
    ASSERT_NE(c, nullptr);
    for (int row = 0; row < c->numberOfRowsInTableView(); ++row)
        tickBox(c, row)->click();
    EXPECT_EQ(c->fileSelectedInfo->text().toStdString(), "0 files selected (Zero KB)");
    EXPECT_FALSE(c->deleteButton->isEnabled());

    const int row = rowOfPath(c, f.preferencesFile);
    tickBox(c, row)->click();
    EXPECT_EQ(c->fileSelectedInfo->text().toStdString(), "1 file selected (1 KB)");
    EXPECT_TRUE(c->deleteButton->isEnabled());
    // The window's record is the one the delete button stores.
    EXPECT_TRUE(c->uninstalledApp->appRelatedData[static_cast<std::size_t>(row)]->isSelected);
}

TEST(UninstallerWindow, DeleteMovesExactlyTheTickedItemsToTheTrash) {
    UninstallerFixture f;
    auto* c = f.openAndWait(f.bundle);
    ASSERT_NE(c, nullptr);
    tickBox(c, rowOfPath(c, f.preferencesFile))->click(); // stays

    c->deleteButton->click();

    EXPECT_EQ(alertTitles(f.env), std::vector<std::string>{"Successful"});
    EXPECT_EQ(f.env.modal.alerts[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(c->deleteDetailedInfo->text().toStdString(),
              "All selected files have been successfully deleted.");
    EXPECT_EQ(c->fileSelectedInfo->text().toStdString(), "No Files Selected (Zero KB)");
    EXPECT_TRUE(c->isAlreadyUninstalled);
    EXPECT_FALSE(c->deleteButton->isEnabled());

    // Moved: the bundle, the folder and the link (as the link); kept: the file, the link's target.
    EXPECT_FALSE(exists(f.bundle));
    EXPECT_FALSE(exists(f.supportFolder));
    EXPECT_FALSE(exists(f.cacheLink));
    EXPECT_TRUE(exists(f.preferencesFile));
    EXPECT_TRUE(exists(f.env.home + "/Documents/kept.txt"));
    const auto files = namesIn(f.trashFiles());
    EXPECT_EQ(files, (std::vector<std::string>{"PaintPro", "PaintPro.app", "com.acme.PaintPro"}));
    struct stat st;
    ASSERT_EQ(::lstat((f.trashFiles() + "/com.acme.PaintPro").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ownSize(f.trashFiles() + "/PaintPro.app/Contents/MacOS/PaintPro"), 5000u);
    const std::map<std::string, std::string> originals = {{"PaintPro", f.supportFolder},
                                                          {"PaintPro.app", f.bundle},
                                                          {"com.acme.PaintPro", f.cacheLink}};
    for (const auto& [name, original] : originals) {
        SCOPED_TRACE(name);
        auto info = readTrashInfo(f.trashInfo() + "/" + name + ".trashinfo");
        EXPECT_EQ(percentDecoded(info["Path"]), original);
        EXPECT_TRUE(std::regex_match(info["DeletionDate"],
                                     std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")));
    }

    // Read-only now: every tick box off and disabled, gone rows disabled, the kept one enabled.
    for (int row = 0; row < c->numberOfRowsInTableView(); ++row) {
        EXPECT_FALSE(tickBox(c, row)->isChecked());
        EXPECT_FALSE(tickBox(c, row)->isEnabled());
        const bool kept = row == rowOfPath(c, f.preferencesFile);
        EXPECT_EQ(cell(c, row, "NameID")->isEnabled(), kept);
    }
    // The deleted bundle left the catalogue.
    const auto& catalogue = DVApplications::shared().applicationsSorted;
    EXPECT_EQ(
        std::count(catalogue.begin(), catalogue.end(), platform::Url::fileURLWithPath(f.bundle)),
        0);

    // The history in the preferences file holds the record with every item and its tick.
    f.env.relaunch();
    auto& history = DVUninstaller::shared().uninstalledApps;
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]->appName->path(), f.bundle);
    ASSERT_EQ(history[0]->appRelatedData.size(), 4u);
    int selected = 0;
    for (const auto& item : history[0]->appRelatedData)
        selected += item->isSelected ? 1 : 0;
    EXPECT_EQ(selected, 3);
}

// Items that cannot be moved stay where they are, and the outcome says so; the history gains
// the record either way.
TEST(UninstallerWindow, OutcomeFollowsWhatIsLeftOnDisk) {
    struct Case {
        const char* name;
        bool markPreferences; // the preferences file cannot be moved
        bool markAll;         // nothing can be moved
        std::string message, detail;
    };
    const std::vector<Case> cases = {
        {"one item read-only", true, false, "Warning",
         "Some selected files could not be deleted. Please delete the remaining ones yourself."},
        {"nothing movable", false, true, "Unsuccessful",
         "No selected files could be deleted. Please manually delete them yourself."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        UninstallerFixture f;
        auto* c = f.openAndWait(f.bundle);
        ASSERT_NE(c, nullptr);
        std::vector<std::unique_ptr<ImmutableMark>> marks;
        if (test.markPreferences)
            marks.push_back(std::make_unique<ImmutableMark>(f.preferencesFile));
        // A marked folder lets nothing inside it be renamed.
        if (test.markAll)
            for (const auto& path : {f.bundle, f.supportFolder, f.preferencesFile, f.cacheLink})
                marks.push_back(std::make_unique<ImmutableMark>(path.substr(0, path.rfind('/'))));
        bool marked = true;
        for (const auto& mark : marks)
            marked = marked && mark->ok();
        if (!marked)
            GTEST_SKIP() << "this file system cannot mark files immutable";

        c->deleteButton->click();

        EXPECT_EQ(alertTitles(f.env), std::vector<std::string>{test.message});
        EXPECT_EQ(c->deleteDetailedInfo->text().toStdString(), test.detail);
        EXPECT_TRUE(exists(f.preferencesFile));
        if (test.markAll)
            EXPECT_TRUE(namesIn(f.trashFiles()).empty());
        else
            EXPECT_FALSE(exists(f.bundle));
        // The remaining item stays enabled; the record is stored.
        EXPECT_TRUE(cell(c, rowOfPath(c, f.preferencesFile), "NameID")->isEnabled());
        marks.clear();
        f.env.relaunch();
        ASSERT_EQ(DVUninstaller::shared().uninstalledApps.size(), 1u);
        EXPECT_EQ(DVUninstaller::shared().uninstalledApps[0]->appRelatedData.size(), 4u);
    }
}

// The search stays below what the user granted: a found entry that is (through a link) the
// home folder or lies outside the granted folders is never ticked, never tickable, never moved.
TEST(UninstallerWindow, ItemsOutsideTheGrantsOrLeadingToTheHomeAreNeverOffered) {
    UninstallerFixture f;
    const std::string homeLink =
        f.env.dir.makeSymlink("home/Library/Containers/com.acme.PaintPro", f.env.home);
    const std::string receipt =
        f.env.dir.writeFile("system/private/var/db/receipts/com.acme.PaintPro.bom", "bom");
    f.env.grants.setEnforced(true);
    f.env.grants.startAccessing(f.env.home);
    f.env.grants.startAccessing(f.env.applications);
    auto* c = f.openAndWait(f.bundle);
    ASSERT_NE(c, nullptr);
    const int linkRow = rowOfPath(c, homeLink);
    const int receiptRow = rowOfPath(c, receipt);
    ASSERT_GE(linkRow, 0);
    ASSERT_GE(receiptRow, 0);
    for (int row : {linkRow, receiptRow}) {
        EXPECT_FALSE(tickBox(c, row)->isChecked());
        EXPECT_FALSE(tickBox(c, row)->isEnabled());
    }
    for (int row = 0; row < c->numberOfRowsInTableView(); ++row)
        EXPECT_EQ(tickBox(c, row)->isChecked(), row != linkRow && row != receiptRow)
            << c->uninstalledApp->appRelatedData[static_cast<std::size_t>(row)]->filePath->path();
    EXPECT_EQ(c->numberOfRowsInTableView(), 6);
    EXPECT_EQ(c->fileSelectedInfo->text().toStdString().substr(0, 17), "4 files selected ");

    c->deleteButton->click();
    EXPECT_EQ(alertTitles(f.env), std::vector<std::string>{"Successful"});
    EXPECT_TRUE(exists(homeLink));
    EXPECT_TRUE(exists(receipt));
    EXPECT_TRUE(exists(f.env.home + "/Documents/kept.txt"));
    EXPECT_TRUE(exists(f.env.home + "/Library/Preferences"));
}

TEST(UninstallerWindow, TooManyFilesWarnOnceAboveTwenty) {
    struct Case {
        int extraFiles; // besides the bundle and its three items
        std::size_t warnings;
    };
    for (const Case test : {Case{16, 0}, Case{17, 1}}) {
        SCOPED_TRACE(test.extraFiles);
        UninstallerFixture f;
        for (int i = 0; i < test.extraFiles; ++i)
            f.env.dir.writeFile("home/Library/Logs/DiagnosticReports/PaintPro_" +
                                    std::to_string(i) + ".crash",
                                "l");
        auto* c = f.openAndWait(f.bundle);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->numberOfRowsInTableView(), 4 + test.extraFiles);
        ASSERT_EQ(f.env.modal.alerts.size(), test.warnings);
        if (test.warnings) {
            const auto& alert = f.env.modal.alerts[0];
            EXPECT_EQ(alert.messageText, "Warning! Too many files detected in this scan!");
            EXPECT_NE(alert.informativeText.find("related to 'PaintPro' before finally"),
                      std::string::npos);
            EXPECT_EQ(alert.buttons, std::vector<std::string>{"I Understand"});
        }
    }
}

// A history window decides by the disk what is gone.
TEST(UninstallerWindow, HistoryWindowIsReadOnlyAndDisablesWhatIsGone) {
    struct Case {
        const char* name;
        bool keepOne;
        std::string detail;
    };
    const std::vector<Case> cases = {
        {"all gone", false, "There are no files left to be deleted."},
        {"one left", true,
         "Please review each file before deleting. Files already deleted have been disabled."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        UninstallerFixture f;
        auto* c = f.openAndWait(f.bundle);
        ASSERT_NE(c, nullptr);
        std::unique_ptr<ImmutableMark> mark;
        if (test.keepOne) {
            mark = std::make_unique<ImmutableMark>(f.preferencesFile);
            if (!mark->ok())
                GTEST_SKIP() << "this file system cannot mark files immutable";
        }
        c->deleteButton->click();
        mark.reset();
        c->close();

        auto* h = openUninstallerWindow(platform::Url::fileURLWithPath(f.bundle), true, true,
                                        "PaintPro.app [Uninstallation History]");
        ASSERT_EQ(h->numberOfRowsInTableView(), 4);
        EXPECT_EQ(h->uninstalledApp, DVUninstaller::shared().uninstalledApps.at(0));
        EXPECT_TRUE(h->deleteButton->isHidden());
        EXPECT_TRUE(h->fileSelectedInfo->isHidden());
        EXPECT_TRUE(h->spinner->isHidden());
        EXPECT_EQ(h->deleteDetailedInfo->text().toStdString(), test.detail);
        for (int row = 0; row < 4; ++row) {
            EXPECT_FALSE(tickBox(h, row)->isEnabled());
            EXPECT_FALSE(tickBox(h, row)->isChecked());
            const bool left = test.keepOne && row == rowOfPath(h, f.preferencesFile);
            EXPECT_EQ(cell(h, row, "SizeID")->isEnabled(), left);
            EXPECT_EQ(cell(h, row, "RevealID")->isEnabled(), left);
        }
        EXPECT_EQ(UninstallerRegistries::shared().openHistoryWindows,
                  std::vector<DVUninstallerViewController*>{h});
        EXPECT_TRUE(UninstallerRegistries::shared().openUninstallWindows.empty());
        h->close();
        EXPECT_EQ(f.env.app.policy, platform::ActivationPolicy::Accessory);
    }
}

TEST(UninstallerWindow, FolderColumnAndSummaryTexts) {
    struct Case {
        std::string path, folder;
    };
    for (const auto& test : std::vector<Case>{{"/etc/hosts", "etc"},
                                              {"/vmlinuz", ""},
                                              {"/home/ann/.config/paint", "home/ann/.config"},
                                              {"//home//ann/x", "home/ann"}})
        EXPECT_EQ(uninstallerwindow::folderText(test.path), test.folder) << test.path;

    struct Summary {
        std::vector<std::pair<std::uint64_t, bool>> items;
        std::string text;
    };
    for (const auto& test : std::vector<Summary>{
             {{}, "0 files selected (Zero KB)"},
             {{{12000, true}, {5, false}}, "1 file selected (12 KB)"},
             {{{400000, true}, {400000, true}, {400000, true}}, "3 files selected (1.2 MB)"},
         }) {
        UninstalledApp app;
        for (auto [size, selected] : test.items) {
            auto item = std::make_shared<AppRelatedData>();
            item->fileSize = size;
            item->isSelected = selected;
            app.appRelatedData.push_back(item);
        }
        EXPECT_EQ(uninstallerwindow::selectionSummary(app), test.text);
    }
}

} // namespace

namespace {

// Without the desktop's previewer the window previews by itself: pictures drawn, text files'
// first lines, a folder's entries, anything else its type and size.
TEST(UninstallerWindow, OwnPreviewFitsTheKindOfFile) {
    UninstallerFixture f(false);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const std::string image = f.env.dir / "home/Pictures/brush.png";
    std::filesystem::create_directories(f.env.dir / "home/Pictures");
    ASSERT_TRUE(picture.save(QString::fromStdString(image)));
    std::string lines;
    for (int i = 0; i < 500; ++i)
        lines += "line " + std::to_string(i) + "\n";
    const std::string text = f.env.dir.writeFile("home/notes.txt", lines);
    const std::string folder = f.env.dir.makeDir("home/Stuff");
    f.env.dir.writeFile("home/Stuff/one", "1");
    f.env.dir.writeFile("home/Stuff/two", "2");
    const std::string binary = f.env.dir.writeFile("home/blob.bin", std::string("\0\1\2\3", 4));

    auto record = std::make_shared<UninstalledApp>();
    record->appName = platform::Url::fileURLWithPath(f.env.dir / "Applications/Gone.app", true);
    for (const auto& path : {image, text, folder, binary}) {
        auto item = std::make_shared<AppRelatedData>();
        item->filePath = platform::Url::fileURLWithPath(path);
        record->appRelatedData.push_back(item);
    }
    DVUninstaller::shared().addUninstalledApp(record);
    auto* h = openUninstallerWindow(*record->appName, true, true, "Gone.app");
    ASSERT_EQ(h->numberOfRowsInTableView(), 4);

    struct Case {
        int row;
        const char* shown;
    };
    for (const Case test : {Case{0, "previewImage"}, Case{1, "previewText"},
                            Case{2, "previewEntries"}, Case{3, "previewFacts"}}) {
        SCOPED_TRACE(test.shown);
        cell(h, test.row, "QuickLookID")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_NE(h->previewWindow(), nullptr);
        EXPECT_NE(h->previewWindow()->findChild<QWidget*>(test.shown), nullptr);
    }
    cell(h, 1, "QuickLookID")->click();
    auto* shownText = h->previewWindow()->findChild<QPlainTextEdit*>("previewText");
    ASSERT_NE(shownText, nullptr);
    EXPECT_TRUE(shownText->toPlainText().startsWith("line 0\nline 1\n"));
    EXPECT_EQ(shownText->document()->blockCount(), 200);
    cell(h, 2, "QuickLookID")->click();
    auto* entries = h->previewWindow()->findChild<QListWidget*>("previewEntries");
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(entries->count(), 2);
}

} // namespace
