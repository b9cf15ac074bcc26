#include "uninstaller/DVUninstallerViewController.h"

#include "platform/Application.h"
#include "platform/Platform.h"
#include "platform/Timers.h"
#include "platform/Workspace.h"
#include "ui/ByteCount.h"
#include "ui/DVDialog.h"
#include "uninstaller/DVRelatedFiles.h"

#include "ui_DVUninstallerViewController.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace {

bool existsAtPath(const std::string& path) {
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// An icon for the file by its type, from the icon theme where it has one.
QIcon iconForFile(const std::string& path) {
    const QString file = qs(path);
    QFileInfo info(file);
    static const QFileIconProvider provider;
    if (info.isDir() && !info.isSymLink())
        return provider.icon(QFileIconProvider::Folder);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    const QIcon themed =
        QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (!themed.isNull())
        return themed;
    return provider.icon(info);
}

int rowOf(const QObject* sender) {
    return sender ? sender->property("tag").toInt() : -1;
}

// The program comes to the front with the window (it is a regular application while a window of
// it is open).
void comeToFront() {
    platform::Platform::current().application->activateIgnoringOtherApps(true);
}

} // namespace

const QStringList& DVUninstallerViewController::columnIdentifiers() {
    static const QStringList identifiers = {"CheckboxID", "IconID",   "NameID",     "PathID",
                                            "SizeID",     "RevealID", "QuickLookID"};
    return identifiers;
}

DVUninstallerViewController::DVUninstallerViewController(QWidget* parent)
    : QWidget(parent), uninstaller(DVUninstaller::shared()),
      ui_(std::make_unique<Ui::DVUninstallerViewController>()),
      alive_(std::make_shared<DVUninstallerViewController*>(this)) {
    ui_->setupUi(this);
    tableView = ui_->tableView;
    fileSelectedInfo = ui_->fileSelectedInfo;
    deleteButton = ui_->deleteButton;
    deleteDetailedInfo = ui_->deleteDetailedInfo;
    spinner = ui_->spinner;
    scrollView = ui_->scrollView;
    spinnerMessage = ui_->spinnerMessage;
    reviewPane_ = ui_->reviewPane;

    const auto& identifiers = columnIdentifiers();
    for (int column = 0; column < identifiers.size(); ++column)
        if (auto* header = tableView->horizontalHeaderItem(column))
            header->setData(Qt::UserRole, identifiers[column]);
    auto* header = tableView->horizontalHeader();
    const int widths[] = {30, 30, 210, 300, 80, 36, 36};
    for (int column = 0; column < identifiers.size(); ++column) {
        header->setSectionResizeMode(column,
                                     column == 3 ? QHeaderView::Stretch : QHeaderView::Fixed);
        tableView->setColumnWidth(column, widths[column]);
    }
    connect(deleteButton, &QPushButton::clicked, this,
            [this] { deleteButtonClicked(deleteButton); });
}

DVUninstallerViewController::~DVUninstallerViewController() {
    alive_.reset();
    if (!disappeared_)
        viewDidDisappear();
    if (preview_)
        preview_->deleteLater();
}

void DVUninstallerViewController::registerWindow() {
    if (!appPath)
        return;
    auto& registries = UninstallerRegistries::shared();
    const auto sameApp = [this](const DVUninstallerViewController* other) {
        return other->appPath && other->appPath->path() == appPath->path();
    };
    if (!isHistory && std::none_of(registries.openUninstallWindows.begin(),
                                   registries.openUninstallWindows.end(), sameApp)) {
        registries.openUninstallWindows.push_back(this);
        registries.appendScanningAppURL(*appPath);
    }
    if (isHistory && std::none_of(registries.openHistoryWindows.begin(),
                                  registries.openHistoryWindows.end(), sameApp))
        registries.openHistoryWindows.push_back(this);
}

void DVUninstallerViewController::viewDidLoad() {
    if (isAlreadyUninstalled) {
        registerWindow();
        showSpinner(false);
        if (appPath) {
            for (const auto& record : uninstaller.uninstalledApps) {
                if (record && record->appName && record->appName->path() == appPath->path()) {
                    uninstalledApp = record;
                    break;
                }
            }
        }
        deleteButton->setHidden(true);
        deleteDetailedInfo->setText(
            "Please delete the file(s) yourself. Files already deleted have been disabled.");
        if (isHistory)
            fileSelectedInfo->setHidden(true);
        else
            fileSelectedInfo->setText("No Files Selected (Zero KB)");
        attachTableAndWarn();
    } else if (appPath) {
        registerWindow();
        showSpinner(true);
        buildRelatedFileList();
    } else {
        showSpinner(false);
        deleteButton->setHidden(true);
        fileSelectedInfo->setHidden(true);
        deleteDetailedInfo->clear();
    }
    if (!open_)
        open_.emplace();
}

void DVUninstallerViewController::buildRelatedFileList() {
    const platform::Url url = *appPath;
    std::weak_ptr<DVUninstallerViewController*> alive = alive_;
    std::shared_ptr<platform::MainQueue> queue = platform::Platform::current().mainQueue;
    uninstallerwindow::runInBackground([url, alive, queue, closed = closed_] {
        const auto found = findRelatedFiles(url.path());
        auto& registries = UninstallerRegistries::shared();
        auto items = uninstallerwindow::measureFoundItems(
            found, [&] { return !*closed && registries.scanningAppURLsContain(url); });
        if (!items)
            return;
        std::optional<platform::Url> appName;
        if (!found.empty())
            appName = found.front();
        queue->async([alive, items = std::move(*items), appName]() mutable {
            const auto owner = alive.lock();
            if (owner && *owner)
                (*owner)->searchDidFinish(std::move(items), appName);
        });
    });
}

void DVUninstallerViewController::searchDidFinish(
    std::vector<std::shared_ptr<AppRelatedData>> items, std::optional<platform::Url> appName) {
    // A closed window shows nothing, even while another window of the same application is open.
    if (disappeared_ || !appPath ||
        !UninstallerRegistries::shared().scanningAppURLsContain(*appPath))
        return;
    uninstalledApp->appRelatedData = std::move(items);
    uninstalledApp->appName = appName;
    showSpinner(false);
    deleteButton->setHidden(false);
    fileSelectedInfo->setHidden(false);
    deleteDetailedInfo->setText("Please review each file before deleting.");
    fileSelectedInfo->setText(qs(selectionSummary()));
    deleteButton->setEnabled(std::any_of(uninstalledApp->appRelatedData.begin(),
                                         uninstalledApp->appRelatedData.end(),
                                         [](const auto& item) { return item->isSelected; }));
    attachTableAndWarn();
}

void DVUninstallerViewController::attachTableAndWarn() {
    reloadData();
    comeToFront();
    if (uninstalledApp->appRelatedData.size() > relatedFilesUpperLimit && uninstalledApp->appName) {
        const std::string name =
            uninstallerwindow::applicationFileName(uninstalledApp->appName->path(), false);
        DVDialog::shared().showAlert(
            "", "I Understand", "Warning! Too many files detected in this scan!",
            "Note that identifying the related files of an app is not an exact science. So "
            "please carefully review all the listed files and deselect those that do not seem "
            "to be related to '" +
                name +
                "' before finally choosing to delete. If you are unsure, then it may be safer to "
                "not uninstall this app now.");
    }
}

void DVUninstallerViewController::showSpinner(bool show) {
    for (QWidget* widget : std::initializer_list<QWidget*>{fileSelectedInfo, deleteDetailedInfo,
                                                           deleteButton, scrollView, tableView})
        widget->setHidden(show);
    if (show) {
        spinner->move(width() / 2 - spinner->width() / 2, height() / 2 - spinner->height() / 2);
        spinnerMessage->move(width() / 2 - spinnerMessage->width() / 2, spinner->y() + 24);
        spinnerMessage->setHidden(false);
        spinner->setHidden(false);
        spinner->setRange(0, 0);
    } else {
        spinnerMessage->setHidden(true);
        spinner->setHidden(true);
        spinner->setRange(0, 1);
    }
}

void DVUninstallerViewController::viewWillAppear() {
    if (!isAlreadyUninstalled)
        return;
    const bool anyLeft =
        std::any_of(uninstalledApp->appRelatedData.begin(), uninstalledApp->appRelatedData.end(),
                    [](const auto& item) {
                        return item && item->filePath && existsAtPath(item->filePath->path());
                    });
    deleteDetailedInfo->setText(anyLeft ? "Please review each file before deleting. Files "
                                          "already deleted have been disabled."
                                        : "There are no files left to be deleted.");
}

void DVUninstallerViewController::viewDidDisappear() {
    disappeared_ = true;
    *closed_ = true;
    auto& registries = UninstallerRegistries::shared();
    auto& open = registries.openUninstallWindows;
    if (auto found = std::find(open.begin(), open.end(), this); found != open.end()) {
        registries.removeScanningAppURLAt(static_cast<std::size_t>(found - open.begin()));
        open.erase(found);
    }
    std::erase(registries.openHistoryWindows, this);
    open_.reset();
}

void DVUninstallerViewController::closeEvent(QCloseEvent* event) {
    if (!disappeared_)
        viewDidDisappear();
    if (preview_)
        preview_->close();
    event->accept();
}

void DVUninstallerViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    reviewPane_->setGeometry(rect());
}

int DVUninstallerViewController::numberOfRowsInTableView() const {
    return static_cast<int>(uninstalledApp->appRelatedData.size());
}

void DVUninstallerViewController::reloadData() {
    const int rows = numberOfRowsInTableView();
    tableView->clearContents();
    tableView->setRowCount(rows);
    const auto& identifiers = columnIdentifiers();
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < identifiers.size(); ++column)
            tableView->setCellWidget(row, column,
                                     tableViewForTableColumn(identifiers[column], row));
}

QWidget* DVUninstallerViewController::tableViewForTableColumn(const QString& identifier, int row) {
    if (row < 0 || row >= numberOfRowsInTableView() || !columnIdentifiers().contains(identifier))
        return nullptr;
    const auto& item = uninstalledApp->appRelatedData[static_cast<std::size_t>(row)];
    const std::string path = item && item->filePath ? item->filePath->path() : std::string();
    const bool exists = existsAtPath(path);

    auto* cell = new QWidget;
    cell->setObjectName(identifier + "CellView");
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(6, 0, 6, 0);
    QWidget* control = nullptr;
    if (identifier == "CheckboxID") {
        auto* box = new QCheckBox;
        if (isAlreadyUninstalled) {
            box->setChecked(false);
            box->setEnabled(false);
        } else {
            box->setChecked(item && item->isSelected);
            // Items that may not be moved are never offered.
            box->setEnabled(exists && uninstallerwindow::isMovableItem(path));
        }
        connect(box, &QCheckBox::clicked, this, [this, box] { checkboxClickedWithButton(box); });
        control = box;
    } else if (identifier == "IconID") {
        auto* image = new QLabel;
        image->setPixmap(iconForFile(path).pixmap(18, 18));
        control = image;
    } else if (identifier == "NameID") {
        control = new QLabel(qs(platform::lastPathComponent(path)));
    } else if (identifier == "PathID") {
        // Long folders lose their middle, not their end; the tool tip keeps the whole path.
        const QString text = qs(uninstallerwindow::folderText(path));
        auto* folder = new QLabel;
        folder->setText(folder->fontMetrics().elidedText(
            text, Qt::ElideMiddle, std::max(40, tableView->columnWidth(3) - 14)));
        folder->setProperty("folderText", text);
        folder->setToolTip(qs(path));
        control = folder;
    } else if (identifier == "SizeID") {
        control =
            new QLabel(qs(formatByteCount(static_cast<std::int64_t>(item ? item->fileSize : 0))));
    } else {
        auto* button = new QToolButton;
        button->setAutoRaise(true);
        const bool reveal = identifier == "RevealID";
        button->setIcon(style()->standardIcon(reveal ? QStyle::SP_DirOpenIcon
                                                     : QStyle::SP_FileDialogContentsView));
        button->setToolTip(reveal ? "Show in the file manager" : "Preview");
        connect(button, &QToolButton::clicked, this, [this, button, reveal] {
            if (reveal)
                revealIDClickedWithButton(button);
            else
                quickLookIDClickedWithButton(button);
        });
        control = button;
    }
    control->setProperty("tag", row);
    if (identifier != "CheckboxID")
        control->setEnabled(exists);
    layout->addWidget(control);
    if (identifier == "SizeID")
        layout->setAlignment(control, Qt::AlignRight | Qt::AlignVCenter);
    return cell;
}

QWidget* DVUninstallerViewController::cellControl(int row, const QString& identifier) const {
    const int column = static_cast<int>(columnIdentifiers().indexOf(identifier));
    QWidget* cell = column < 0 ? nullptr : tableView->cellWidget(row, column);
    if (!cell || cell->layout() == nullptr || cell->layout()->count() == 0)
        return nullptr;
    return cell->layout()->itemAt(0)->widget();
}

std::string DVUninstallerViewController::selectionSummary() const {
    return uninstallerwindow::selectionSummary(*uninstalledApp);
}

void DVUninstallerViewController::checkboxClickedWithButton(QCheckBox* sender) {
    const int row = rowOf(sender);
    if (row < 0 || row >= numberOfRowsInTableView())
        return;
    uninstalledApp->appRelatedData[static_cast<std::size_t>(row)]->isSelected = sender->isChecked();
    fileSelectedInfo->setText(qs(selectionSummary()));
    deleteButton->setEnabled(std::any_of(uninstalledApp->appRelatedData.begin(),
                                         uninstalledApp->appRelatedData.end(),
                                         [](const auto& item) { return item->isSelected; }));
}

void DVUninstallerViewController::revealIDClickedWithButton(QAbstractButton* sender) {
    const int row = rowOf(sender);
    if (row < 0 || row >= numberOfRowsInTableView())
        return;
    const auto& url = uninstalledApp->appRelatedData[static_cast<std::size_t>(row)]->filePath;
    if (url)
        platform::Platform::current().workspace->activateFileViewerSelectingURLs({*url});
}

void DVUninstallerViewController::quickLookIDClickedWithButton(QAbstractButton* sender) {
    const int row = rowOf(sender);
    if (row < 0 || row >= numberOfRowsInTableView())
        return;
    previewItem = uninstalledApp->appRelatedData[static_cast<std::size_t>(row)]->filePath;
    const auto item = previewPanelPreviewItemAtIndex(0);
    if (!item)
        return;
    if (!platform::Platform::current().workspace->showPreview(item->path()))
        showOwnPreview(item->path());
}

void DVUninstallerViewController::showOwnPreview(const std::string& path) {
    if (preview_)
        preview_->close();
    auto* window = new QWidget(this, Qt::Tool);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName("previewWindow");
    window->setWindowTitle(qs(platform::lastPathComponent(path)));
    auto* layout = new QVBoxLayout(window);
    const QString file = qs(path);
    const QFileInfo info(file);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    QImageReader reader(file);
    if (info.isFile() && reader.canRead()) {
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        auto* picture = new QLabel;
        picture->setObjectName("previewImage");
        picture->setPixmap(
            QPixmap::fromImage(image.scaled(QSize(520, 380).boundedTo(image.size()),
                                            Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        picture->setAlignment(Qt::AlignCenter);
        layout->addWidget(picture);
    } else if (info.isFile() && type.inherits("text/plain")) {
        QFile text(file);
        QStringList lines;
        if (text.open(QIODevice::ReadOnly)) {
            // The first lines are enough to tell what a file is.
            while (!text.atEnd() && lines.size() < 200 && text.pos() < 256 * 1024) {
                QString line = QString::fromUtf8(text.readLine(4096));
                while (line.endsWith('\n') || line.endsWith('\r'))
                    line.chop(1);
                lines << line;
            }
        }
        auto* view = new QPlainTextEdit(lines.join('\n'));
        view->setObjectName("previewText");
        view->setReadOnly(true);
        layout->addWidget(view);
    } else if (info.isDir()) {
        auto* list = new QListWidget;
        list->setObjectName("previewEntries");
        const auto entries = QDir(file).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                          QDir::System | QDir::NoDotAndDotDot,
                                                      QDir::Name | QDir::DirsFirst);
        for (qsizetype i = 0; i < entries.size() && i < 500; ++i)
            list->addItem(new QListWidgetItem(iconForFile(entries[i].filePath().toStdString()),
                                              entries[i].fileName()));
        layout->addWidget(list);
    } else {
        auto* icon = new QLabel;
        icon->setPixmap(iconForFile(path).pixmap(64, 64));
        icon->setAlignment(Qt::AlignCenter);
        layout->addWidget(icon);
        auto* facts = new QLabel(type.comment() + "\n" +
                                 qs(formatByteCount(static_cast<std::int64_t>(info.size()))));
        facts->setObjectName("previewFacts");
        facts->setAlignment(Qt::AlignCenter);
        layout->addWidget(facts);
    }
    window->resize(560, 420);
    preview_ = window;
    window->show();
    window->raise();
}

void DVUninstallerViewController::deleteButtonClicked(QAbstractButton* sender) {
    deleteSelectedFiles(sender);
}

void DVUninstallerViewController::deleteSelectedFiles(QAbstractButton* button) {
    const auto outcome = uninstallerwindow::deleteSelectedItems(uninstalledApp, uninstaller);
    if (button)
        button->setEnabled(false);
    std::string message, informative, detail;
    switch (outcome) {
    case uninstallerwindow::DeleteOutcome::Successful:
        message = "Successful";
        informative = "All of the selected files have been successfully removed. To reinspect "
                      "this uninstallation, please check the Uninstallation History from the "
                      "Uninstall Applications menu.";
        detail = "All selected files have been successfully deleted.";
        break;
    case uninstallerwindow::DeleteOutcome::Warning:
        message = "Warning";
        informative = "Some of the selected files could not be deleted due to lack of "
                      "permission. To reinspect this uninstallation, please check the "
                      "Uninstallation History from the Uninstall Applications menu.";
        detail = "Some selected files could not be deleted. Please delete the remaining ones "
                 "yourself.";
        break;
    case uninstallerwindow::DeleteOutcome::Unsuccessful:
        message = "Unsuccessful";
        informative = "None of the selected files could be deleted due to lack of permission. "
                      "To reinspect this uninstallation, please check the Uninstallation "
                      "History from the Uninstall Applications menu.";
        detail = "No selected files could be deleted. Please manually delete them yourself.";
        break;
    }
    deleteDetailedInfo->setText(qs(detail));
    DVDialog::shared().showAlert("", "OK", message, informative);
    fileSelectedInfo->setText("No Files Selected (Zero KB)");
    isAlreadyUninstalled = true;
    reloadData();
}

// ---- Opening

DVUninstallerViewController* openUninstallerWindow(const platform::Url& appPath,
                                                   bool isAlreadyUninstalled, bool isHistory,
                                                   const std::string& title) {
    auto* controller = new DVUninstallerViewController;
    controller->setAttribute(Qt::WA_DeleteOnClose);
    controller->appPath = appPath;
    controller->isAlreadyUninstalled = isAlreadyUninstalled;
    controller->isHistory = isHistory;
    controller->setWindowTitle(QString::fromStdString(title));
    // Not resizable: the window keeps the size of its layout.
    controller->setFixedSize(controller->size());
    controller->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint);
    controller->viewDidLoad();
    controller->viewWillAppear();
    controller->show();
    bringUninstallerWindowToFront(controller);
    return controller;
}

void bringUninstallerWindowToFront(DVUninstallerViewController* controller) {
    if (!controller)
        return;
    controller->show();
    controller->raise();
    controller->activateWindow();
}

std::optional<platform::Url>
uninstallerWindowAppPath(const DVUninstallerViewController* controller) {
    if (!controller)
        return std::nullopt;
    return controller->appPath;
}
