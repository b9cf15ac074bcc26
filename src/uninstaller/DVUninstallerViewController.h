#pragma once

#include "app/OpenWindows.h"
#include "base/Url.h"
#include "uninstaller/DVUninstaller.h"
#include "uninstaller/UninstalledApp.h"
#include "uninstaller/UninstallerWindow.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ui {
class DVUninstallerViewController;
}
class QAbstractButton;
class QCheckBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class DVUninstallerViewController;

// The rows of the uninstaller's table: one per found item (the record's own items, so a tick
// is the record's tick), in the columns of DVUninstallerViewController::columnIdentifiers().
// Everything a cell shows is data of the model (name, folder, size, tick, icon and the names
// of the two buttons), so that the view, its accessibility and its sorting read it from here.
// Sorting changes the order shown, never the record's order.
class UninstallerTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit UninstallerTableModel(DVUninstallerViewController& controller);

    // The record's items changed: shown again from the start, in the record's order.
    void reload();
    // The record's row shown at a view row, and the other way round; -1 when out of range.
    int itemRow(int viewRow) const;
    int viewRow(int itemRow) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

signals:
    // The user ticked or unticked the record's item at this row.
    void tickChanged(int itemRow);

private:
    bool exists(int itemRow) const;
    bool tickable(int itemRow) const;

    DVUninstallerViewController& controller_;
    std::vector<int> order_;                  // record rows in the order shown
    mutable std::vector<signed char> exists_; // -1 unknown, else 0 / 1
    mutable std::vector<QIcon> icons_;        // filled when first drawn
};

// Draws the tick column as a centred check box and the two last columns as buttons, and turns
// a click or Space on them into the tick or the button's action.
class UninstallerTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

signals:
    // A button cell was pressed (its view index).
    void buttonPressed(const QModelIndex& index);
};

// The uninstaller window: searches an application's files on a worker while a spinner turns,
// lists them for review (tick box, icon, name, folder, size, reveal, preview) and moves the
// ticked ones to the Trash; or shows an earlier uninstallation read-only. Laid out in
// resources/DVUninstallerViewController.ui.
class DVUninstallerViewController : public QWidget {
    Q_OBJECT
public:
    explicit DVUninstallerViewController(QWidget* parent = nullptr);
    ~DVUninstallerViewController() override;

    // The column identifiers, in column order.
    static const QStringList& columnIdentifiers();

    // ---- Fields
    QTableView* tableView = nullptr;
    UninstallerTableModel* tableModel = nullptr;
    std::optional<platform::Url> appPath;
    std::shared_ptr<UninstalledApp> uninstalledApp = std::make_shared<UninstalledApp>();
    DVUninstaller& uninstaller;
    std::optional<platform::Url> previewItem;
    QLabel* fileSelectedInfo = nullptr;
    bool isAlreadyUninstalled = false;
    QPushButton* deleteButton = nullptr;
    QLabel* deleteDetailedInfo = nullptr;
    bool isHistory = false;
    static constexpr std::size_t relatedFilesUpperLimit = 20;
    QProgressBar* spinner = nullptr;
    QFrame* scrollView = nullptr;
    QLabel* spinnerMessage = nullptr;

    // ---- View life cycle
    void viewDidLoad();
    void viewWillAppear();
    void viewDidDisappear();

    // ---- Table
    int numberOfRowsInTableView() const;
    // The view's cell showing the record's item at row in the column so identified; invalid
    // for an unknown row or identifier.
    QModelIndex cellIndex(int row, const QString& identifier) const;

    // ---- Actions (on the record's item at row)
    void deleteButtonClicked(QAbstractButton* sender);
    void tickChanged(int row);
    void revealItem(int row);
    void previewItemAt(int row);

    // ---- Preview
    int numberOfPreviewItemsInPreviewPanel() const { return 1; }
    std::optional<platform::Url> previewPanelPreviewItemAtIndex(int) const { return previewItem; }

    // ---- Internal operations
    void registerWindow();
    void buildRelatedFileList();
    void searchDidFinish(std::vector<std::shared_ptr<AppRelatedData>> items,
                         std::optional<platform::Url> appName);
    void attachTableAndWarn();
    void showSpinner(bool show);
    std::string selectionSummary() const;
    void deleteSelectedFiles(QAbstractButton* button);

    // Our own preview window, while it is open.
    QWidget* previewWindow() const { return preview_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void reloadData();
    void buttonPressed(const QModelIndex& index);
    void showOwnPreview(const std::string& path);

    std::unique_ptr<Ui::DVUninstallerViewController> ui_;
    QWidget* reviewPane_ = nullptr;
    // Expires with the controller: a search finishing later finds nobody to tell.
    std::shared_ptr<DVUninstallerViewController*> alive_;
    bool disappeared_ = false;
    // Set when the window closes; its search stops at the next item.
    std::shared_ptr<std::atomic<bool>> closed_ = std::make_shared<std::atomic<bool>>(false);
    QPointer<QWidget> preview_;
    std::optional<OpenWindows::Membership> open_;
};

// ---- Opening (the views' window factory, app/ViewWindows, hands these to the program)

// Makes the window for an application (a new uninstallation) or a history record, loads it,
// titles it, keeps it at its size and brings it forward.
DVUninstallerViewController* openUninstallerWindow(const platform::Url& appPath,
                                                   bool isAlreadyUninstalled, bool isHistory,
                                                   const std::string& title);
void bringUninstallerWindowToFront(DVUninstallerViewController* controller);
std::optional<platform::Url>
uninstallerWindowAppPath(const DVUninstallerViewController* controller);
