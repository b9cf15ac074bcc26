#pragma once

#include "app/OpenWindows.h"
#include "base/Url.h"
#include "uninstaller/DVUninstaller.h"
#include "uninstaller/UninstalledApp.h"
#include "uninstaller/UninstallerWindow.h"

#include <QPointer>
#include <QStringList>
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
class QTableWidget;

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
    QTableWidget* tableView = nullptr;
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
    // The cell of the column so identified at the row; null for an unknown identifier.
    QWidget* tableViewForTableColumn(const QString& identifier, int row);
    bool tableViewShouldSelectRow(int) const { return false; }

    // ---- Actions (the sender's tag property is the row)
    void deleteButtonClicked(QAbstractButton* sender);
    void checkboxClickedWithButton(QCheckBox* sender);
    void revealIDClickedWithButton(QAbstractButton* sender);
    void quickLookIDClickedWithButton(QAbstractButton* sender);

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

    // The control filling a cell (its first child), for the window's own use and for tests.
    QWidget* cellControl(int row, const QString& identifier) const;
    // Our own preview window, while it is open.
    QWidget* previewWindow() const { return preview_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void reloadData();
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
