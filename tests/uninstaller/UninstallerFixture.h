#pragma once

#include "app/AppDelegate.h"
#include "platform/Platform.h"
#include "platform/linux/FreedesktopTrash.h"
#include "platform/qt/QtTimers.h"
#include "support/FileTestHelpers.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPlatform.h"
#include "uninstaller/DVUninstallerViewController.h"
#include "uninstaller/UninstallerWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// What the toolbox counts for a folder: the size attribute of every entry below it.
inline std::uint64_t treeSize(const std::string& folder) {
    std::uint64_t total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        total += ownSize(entry.path().string());
    return total;
}

// A machine for the uninstaller: a temporary home that is also the process's home (so the real
// Trash backend files into <home>/.local/share/Trash), the main queue of Qt's event loop (the
// search posts its result there), an application delegate, and the bundle PaintPro.app with
// three related items: a folder, a file and a link.
using testing_support::ScopedEnvironment;

struct UninstallerFixture {
    testing_support::TestPlatform env;
    ScopedEnvironment homeVar{"HOME", env.home};
    ScopedEnvironment dataVar{"XDG_DATA_HOME", env.home + "/.local/share"};
    std::unique_ptr<AppDelegate> delegate;
    std::string bundle, supportFolder, preferencesFile, cacheLink;

    explicit UninstallerFixture(bool withApplication = true) {
        env.platform->trash = std::make_shared<platform::linuxbackend::FreedesktopTrash>();
        env.platform->mainQueue = std::make_shared<platform::qtbackend::QtMainQueue>();
        if (withApplication)
            writeApplication();
        delegate = std::make_unique<AppDelegate>();
    }

    ~UninstallerFixture() {
        closeAllWindows();
        // No search may outlive the platform it reads.
        uninstallerwindow::waitForBackgroundWork();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void writeApplication() {
        bundle = writeBundle(env.dir, "Applications/PaintPro.app",
                             {{"CFBundleName", "PaintPro"},
                              {"CFBundleExecutable", "PaintPro"},
                              {"CFBundleIdentifier", "com.acme.PaintPro"}});
        env.dir.writeFileOfSize("Applications/PaintPro.app/Contents/MacOS/PaintPro", 5000);
        supportFolder = env.dir.makeDir("home/Library/Application Support/PaintPro");
        env.dir.writeFileOfSize("home/Library/Application Support/PaintPro/brushes.db", 2500);
        env.dir.writeFileOfSize("home/Library/Application Support/PaintPro/a/b.txt", 700);
        preferencesFile =
            env.dir.writeFileOfSize("home/Library/Preferences/com.acme.PaintPro.plist", 1200);
        env.dir.writeFile("home/Documents/kept.txt", "the link's target stays");
        cacheLink = env.dir.makeSymlink("home/Library/Caches/com.acme.PaintPro",
                                        env.home + "/Documents/kept.txt");
    }

    static void closeAllWindows() {
        auto& registries = UninstallerRegistries::shared();
        std::vector<QPointer<DVUninstallerViewController>> open;
        for (auto* c : registries.openUninstallWindows)
            open.emplace_back(c);
        for (auto* c : registries.openHistoryWindows)
            open.emplace_back(c);
        for (auto& c : open)
            if (c)
                c->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static bool searchFinished(DVUninstallerViewController* c) {
        return c && c->spinner->isHidden() && !c->tableView->isHidden();
    }

    // Opens the window for a new uninstallation and waits until its table is shown.
    DVUninstallerViewController* openAndWait(const std::string& path) {
        auto* c = openUninstallerWindow(platform::Url::fileURLWithPath(path), false, false,
                                        "Uninstall " + platform::lastPathComponent(path));
        QPointer<DVUninstallerViewController> guard(c);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !guard || searchFinished(guard); }, 60000));
        return guard;
    }

    // The four items the search finds for PaintPro.app, with the size the table shows for each.
    struct FoundItem {
        std::string path, name;
        std::uint64_t size;
    };
    std::vector<FoundItem> foundItems() const {
        return {
            {bundle, "PaintPro.app", treeSize(bundle)},
            {supportFolder, "PaintPro", treeSize(supportFolder)},
            {preferencesFile, "com.acme.PaintPro.plist", 1200},
            {cacheLink, "com.acme.PaintPro", ownSize(cacheLink)},
        };
    }

    std::string trashFiles() const { return env.home + "/.local/share/Trash/files"; }
    std::string trashInfo() const { return env.home + "/.local/share/Trash/info"; }
};

// One cell of a window's table as a person meets it: what it shows, whether it is enabled, and
// a click on it with the mouse (through the view and its delegate, as a real click goes).
class TableCell {
public:
    TableCell(DVUninstallerViewController* c, const QModelIndex& index) : c_(c), index_(index) {}
    bool isEnabled() const { return (index_.flags() & Qt::ItemIsEnabled) != 0; }
    bool isChecked() const {
        return index_.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    }
    QIcon icon() const { return index_.data(Qt::DecorationRole).value<QIcon>(); }
    std::string text() const { return index_.data(Qt::DisplayRole).toString().toStdString(); }
    void click() const {
        c_->tableView->scrollTo(index_);
        QTest::mouseClick(c_->tableView->viewport(), Qt::LeftButton, {},
                          c_->tableView->visualRect(index_).center());
    }

private:
    DVUninstallerViewController* c_;
    QPersistentModelIndex index_;
};

// The cell of the record's item at row in the column so identified; null when there is none.
inline std::unique_ptr<TableCell> cell(DVUninstallerViewController* c, int row,
                                       const char* identifier) {
    const QModelIndex index = c->cellIndex(row, identifier);
    return index.isValid() ? std::make_unique<TableCell>(c, index) : nullptr;
}

// The text of a cell, as the user sees it (a long folder is shortened only when drawn).
inline std::string cellText(DVUninstallerViewController* c, int row, const char* identifier) {
    auto found = cell(c, row, identifier);
    return found ? found->text() : std::string("<no cell>");
}

inline std::unique_ptr<TableCell> tickBox(DVUninstallerViewController* c, int row) {
    return cell(c, row, "CheckboxID");
}

// The row showing the item at this path, or -1.
inline int rowOfPath(DVUninstallerViewController* c, const std::string& path) {
    for (int row = 0; row < c->numberOfRowsInTableView(); ++row) {
        const auto& item = c->uninstalledApp->appRelatedData[static_cast<std::size_t>(row)];
        if (item->filePath && item->filePath->path() == path)
            return row;
    }
    return -1;
}

// The keys of a .trashinfo file, or empty when it is not one.
inline std::map<std::string, std::string> readTrashInfo(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::map<std::string, std::string> keys;
    if (!std::getline(in, line) || line != "[Trash Info]")
        return keys;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        if (eq != std::string::npos)
            keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

inline std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}
