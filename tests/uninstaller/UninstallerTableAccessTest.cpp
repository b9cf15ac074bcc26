// The uninstaller's table as assistive technology and the keyboard meet it: read back through
// Qt's accessibility interface, driven with keys and header clicks only.
#include "uninstaller/UninstallerFixture.h"

#include "ui/ByteCount.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QHeaderView>

namespace {

// The table as a screen reader reads it. Without a screen reader on the bus the views send no
// change notices (and the offscreen platform has no bus), so each reading starts from a fresh
// interface, as a reader told of the change would.
struct AccessibleTable {
    DVUninstallerViewController* view;
    QAccessibleInterface* table = nullptr;
    QAccessibleTableInterface* cells = nullptr;

    explicit AccessibleTable(DVUninstallerViewController* c) : view(c) { reread(); }
    void reread() {
        if (auto* old = QAccessible::queryAccessibleInterface(view->tableView))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
        table = QAccessible::queryAccessibleInterface(view->tableView);
        cells = table ? table->tableInterface() : nullptr;
    }
    QAccessibleInterface* cell(int row, int column) const {
        return cells ? cells->cellAt(row, column) : nullptr;
    }
    std::string name(int row, int column) const {
        auto* found = cell(row, column);
        return found ? found->text(QAccessible::Name).toStdString() : std::string("<no cell>");
    }
    // The shown row whose name cell says name; -1 when none does.
    int rowNamed(const std::string& wanted) const {
        for (int row = 0; cells && row < cells->rowCount(); ++row)
            if (name(row, 2) == wanted)
                return row;
        return -1;
    }
};

TEST(UninstallerTableAccess, EveryCellReadsBackThroughTheAccessibilityInterface) {
    UninstallerFixture f;
    auto* c = f.openAndWait(f.bundle);
    ASSERT_NE(c, nullptr);
    AccessibleTable a(c);
    ASSERT_NE(a.table, nullptr);
    EXPECT_EQ(a.table->role(), QAccessible::Table);
    ASSERT_NE(a.cells, nullptr);
    ASSERT_EQ(a.cells->rowCount(), 4);
    ASSERT_EQ(a.cells->columnCount(), 7);

    const auto expected = f.foundItems();
    for (const auto& item : expected) {
        SCOPED_TRACE(item.name);
        const int row = a.rowNamed(item.name);
        ASSERT_GE(row, 0);
        EXPECT_EQ(a.name(row, 3), item.path.substr(1, item.path.rfind('/') - 1));
        EXPECT_EQ(a.name(row, 4), formatByteCount(static_cast<std::int64_t>(item.size)));
        auto* tick = a.cell(row, 0);
        ASSERT_NE(tick, nullptr);
        EXPECT_TRUE(tick->state().checkable);
        EXPECT_TRUE(tick->state().checked);
        EXPECT_FALSE(tick->state().disabled);
        // The tick says which file it is for; the buttons say what they do.
        EXPECT_EQ(a.name(row, 0), item.name);
        EXPECT_EQ(a.name(row, 5), "Show in the file manager");
        EXPECT_EQ(a.name(row, 6), "Preview");
    }
}

TEST(UninstallerTableAccess, TheKeyboardTicksAndPressesTheButtons) {
    UninstallerFixture f;
    auto* c = f.openAndWait(f.bundle);
    ASSERT_NE(c, nullptr);
    AccessibleTable a(c);
    const int row = a.rowNamed("com.acme.PaintPro.plist");
    ASSERT_GE(row, 0);
    c->tableView->setFocus();
    c->tableView->setCurrentIndex(c->tableView->model()->index(row, 0));
    QTest::keyClick(c->tableView, Qt::Key_Space);
    EXPECT_FALSE(a.cell(row, 0)->state().checked);
    EXPECT_FALSE(
        c->uninstalledApp->appRelatedData[static_cast<std::size_t>(rowOfPath(c, f.preferencesFile))]
            ->isSelected);
    EXPECT_EQ(c->fileSelectedInfo->text().toStdString().substr(0, 17), "3 files selected ");
    QTest::keyClick(c->tableView, Qt::Key_Space);
    EXPECT_TRUE(a.cell(row, 0)->state().checked);

    // Across to the reveal button and Return; then the preview button and Space.
    c->tableView->setCurrentIndex(c->tableView->model()->index(row, 5));
    QTest::keyClick(c->tableView, Qt::Key_Return);
    ASSERT_EQ(f.env.workspace.revealedURLs.size(), 1u);
    EXPECT_EQ(f.env.workspace.revealedURLs[0][0].path(), f.preferencesFile);
    QTest::keyClick(c->tableView, Qt::Key_Right);
    QTest::keyClick(c->tableView, Qt::Key_Space);
    ASSERT_TRUE(c->previewPanelPreviewItemAtIndex(0));
    EXPECT_EQ(c->previewPanelPreviewItemAtIndex(0)->path(), f.preferencesFile);
}

TEST(UninstallerTableAccess, SortingByAColumnKeepsEachRowWithItsItem) {
    UninstallerFixture f;
    auto* c = f.openAndWait(f.bundle);
    ASSERT_NE(c, nullptr);
    AccessibleTable a(c);
    const auto names = [&] {
        std::vector<std::string> out;
        for (int row = 0; row < a.cells->rowCount(); ++row)
            out.push_back(a.name(row, 2));
        return out;
    };
    const auto before = names();
    auto* header = c->tableView->horizontalHeader();
    const auto clickHeader = [&](int column) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                   header->height() / 2));
    };
    clickHeader(2);
    a.reread();
    auto sorted = names();
    auto expected = before;
    std::sort(expected.begin(), expected.end(), [](const std::string& x, const std::string& y) {
        return QString::fromStdString(x).localeAwareCompare(QString::fromStdString(y)) < 0;
    });
    if (header->sortIndicatorOrder() == Qt::DescendingOrder)
        std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
    // The record keeps its order; a tick on a sorted row is its own item's.
    EXPECT_EQ(c->uninstalledApp->appRelatedData[0]->filePath->path(), f.bundle);
    const int row = a.rowNamed("com.acme.PaintPro.plist");
    c->tableView->setFocus();
    c->tableView->setCurrentIndex(c->tableView->model()->index(row, 0));
    QTest::keyClick(c->tableView, Qt::Key_Space);
    for (const auto& item : c->uninstalledApp->appRelatedData)
        EXPECT_EQ(item->isSelected, item->filePath->path() != f.preferencesFile)
            << item->filePath->path();

    // By size, then back the other way.
    clickHeader(4);
    a.reread();
    const auto sizeAt = [&](int shown) {
        for (const auto& item : c->uninstalledApp->appRelatedData)
            if (platform::lastPathComponent(item->filePath->path()) == a.name(shown, 2))
                return item->fileSize;
        return std::uint64_t(0);
    };
    for (int shown = 1; shown < a.cells->rowCount(); ++shown) {
        if (header->sortIndicatorOrder() == Qt::AscendingOrder)
            EXPECT_LE(sizeAt(shown - 1), sizeAt(shown));
        else
            EXPECT_GE(sizeAt(shown - 1), sizeAt(shown));
    }
}

TEST(UninstallerTableAccess, AFinishedUninstallationReadsAsDisabledTicksAndGoneRows) {
    UninstallerFixture f;
    auto* c = f.openAndWait(f.bundle);
    ASSERT_NE(c, nullptr);
    AccessibleTable a(c);
    const int keptRow = a.rowNamed("com.acme.PaintPro.plist");
    c->tableView->setFocus();
    c->tableView->setCurrentIndex(c->tableView->model()->index(keptRow, 0));
    QTest::keyClick(c->tableView, Qt::Key_Space);
    c->deleteButton->click();
    AccessibleTable after(c);
    const int keptAfter = after.rowNamed("com.acme.PaintPro.plist");
    ASSERT_EQ(after.cells->rowCount(), 4);
    for (int row = 0; row < after.cells->rowCount(); ++row) {
        SCOPED_TRACE(after.name(row, 2));
        EXPECT_FALSE(after.cell(row, 0)->state().checked);
        EXPECT_FALSE(after.cell(row, 0)->state().checkable);
        const int item = rowOfPath(c, f.preferencesFile);
        const bool kept = after.name(row, 2) == "com.acme.PaintPro.plist";
        EXPECT_EQ(kept, c->tableView->model()->index(row, 2).data().toString() ==
                            "com.acme.PaintPro.plist");
        EXPECT_EQ(c->tableView->model()->index(row, 2).flags().testFlag(Qt::ItemIsEnabled), kept);
        if (kept) {
            EXPECT_EQ(c->cellIndex(item, "NameID").row(), row);
        }
    }
    // Space on a finished row ticks nothing.
    c->tableView->setCurrentIndex(c->tableView->model()->index(keptAfter, 0));
    QTest::keyClick(c->tableView, Qt::Key_Space);
    after.reread();
    EXPECT_FALSE(after.cell(keptAfter, 0)->state().checked);
}

TEST(UninstallerTableAccess, TheHistoryWindowReadsBackItsItems) {
    UninstallerFixture f;
    auto* c = f.openAndWait(f.bundle);
    ASSERT_NE(c, nullptr);
    c->deleteButton->click();
    c->close();
    auto* h = openUninstallerWindow(platform::Url::fileURLWithPath(f.bundle), true, true,
                                    "PaintPro.app [Uninstallation History]");
    AccessibleTable a(h);
    ASSERT_NE(a.cells, nullptr);
    ASSERT_EQ(a.cells->rowCount(), 4);
    for (const auto& [path, name] : std::vector<std::pair<std::string, std::string>>{
             {f.bundle, "PaintPro.app"},
             {f.supportFolder, "PaintPro"},
             {f.preferencesFile, "com.acme.PaintPro.plist"},
             {f.cacheLink, "com.acme.PaintPro"}}) {
        SCOPED_TRACE(name);
        const int row = a.rowNamed(name);
        ASSERT_GE(row, 0);
        EXPECT_EQ(a.name(row, 3), path.substr(1, path.rfind('/') - 1));
        EXPECT_FALSE(a.name(row, 4).empty());
        EXPECT_FALSE(a.cell(row, 0)->state().checked);
        EXPECT_FALSE(a.cell(row, 0)->state().checkable);
    }
    h->close();
}

} // namespace
