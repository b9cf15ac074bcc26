#include "uninstaller/DVUninstallerViewController.h"

#include "app/DesktopAnswers.h"
#include "platform/Application.h"
#include "platform/Platform.h"
#include "platform/Timers.h"
#include "platform/Workspace.h"
#include "ui/ByteCount.h"
#include "ui/DVDialog.h"
#include "uninstaller/DVRelatedFiles.h"

#include "ui_DVUninstallerViewController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <numeric>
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

enum Column { Tick, Icon, Name, Folder, Size, Reveal, Preview, ColumnCount };

const char* buttonText(int column) {
    return column == Reveal ? "Show in the file manager" : "Preview";
}

// The program comes to the front with the window (it is a regular application while a window of
// it is open).
void comeToFront() {
    platform::Platform::current().application->activateIgnoringOtherApps(true);
}

} // namespace

// ---- The table's model

UninstallerTableModel::UninstallerTableModel(DVUninstallerViewController& controller)
    : QAbstractTableModel(&controller), controller_(controller) {}

void UninstallerTableModel::reload() {
    beginResetModel();
    const std::size_t rows = controller_.uninstalledApp->appRelatedData.size();
    order_.resize(rows);
    std::iota(order_.begin(), order_.end(), 0);
    exists_.assign(rows, -1);
    icons_.assign(rows, QIcon());
    endResetModel();
}

int UninstallerTableModel::itemRow(int viewRow) const {
    return viewRow >= 0 && viewRow < static_cast<int>(order_.size())
               ? order_[static_cast<std::size_t>(viewRow)]
               : -1;
}

int UninstallerTableModel::viewRow(int itemRow) const {
    const auto found = std::find(order_.begin(), order_.end(), itemRow);
    return found == order_.end() ? -1 : static_cast<int>(found - order_.begin());
}

int UninstallerTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int UninstallerTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

bool UninstallerTableModel::exists(int itemRow) const {
    auto& known = exists_[static_cast<std::size_t>(itemRow)];
    if (known < 0) {
        const auto& item =
            controller_.uninstalledApp->appRelatedData[static_cast<std::size_t>(itemRow)];
        known = item && item->filePath && existsAtPath(item->filePath->path()) ? 1 : 0;
    }
    return known == 1;
}

// Items that may not be moved are never offered; a finished uninstallation offers nothing.
bool UninstallerTableModel::tickable(int itemRow) const {
    const auto& item =
        controller_.uninstalledApp->appRelatedData[static_cast<std::size_t>(itemRow)];
    return !controller_.isAlreadyUninstalled && item && item->filePath && exists(itemRow) &&
           uninstallerwindow::isMovableItem(item->filePath->path());
}

QVariant UninstallerTableModel::data(const QModelIndex& index, int role) const {
    const int row = itemRow(index.row());
    if (!index.isValid() || row < 0 || index.column() >= ColumnCount)
        return {};
    const auto& item = controller_.uninstalledApp->appRelatedData[static_cast<std::size_t>(row)];
    const std::string path = item && item->filePath ? item->filePath->path() : std::string();
    const QString name = qs(platform::lastPathComponent(path));
    switch (index.column()) {
    case Tick:
        if (role == Qt::CheckStateRole)
            return !controller_.isAlreadyUninstalled && item && item->isSelected ? Qt::Checked
                                                                                 : Qt::Unchecked;
        // Said with the tick, so that a screen reader tells which file it is for.
        if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
            return name;
        return {};
    case Icon:
        if (role == Qt::DecorationRole) {
            auto& icon = icons_[static_cast<std::size_t>(row)];
            if (icon.isNull())
                icon = iconForFile(path);
            return icon;
        }
        if (role == Qt::AccessibleTextRole) {
            QFileInfo info(qs(path));
            if (info.isDir() && !info.isSymLink())
                return QStringLiteral("Folder");
            return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment();
        }
        return {};
    case Name:
        if (role == Qt::DisplayRole)
            return name;
        if (role == Qt::ToolTipRole)
            return qs(path);
        return {};
    case Folder:
        // Long folders lose their middle, not their end (the view's elide mode); the tool tip
        // keeps the whole path.
        if (role == Qt::DisplayRole)
            return qs(uninstallerwindow::folderText(path));
        if (role == Qt::ToolTipRole)
            return qs(path);
        return {};
    case Size:
        if (role == Qt::DisplayRole)
            return qs(formatByteCount(static_cast<std::int64_t>(item ? item->fileSize : 0)));
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (role == Qt::UserRole)
            return QVariant::fromValue<qulonglong>(item ? item->fileSize : 0);
        return {};
    default:
        if (role == Qt::DecorationRole)
            return QApplication::style()->standardIcon(index.column() == Reveal
                                                           ? QStyle::SP_DirOpenIcon
                                                           : QStyle::SP_FileDialogContentsView);
        if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
            return QString::fromUtf8(buttonText(index.column()));
        if (role == Qt::AccessibleDescriptionRole)
            return name;
        return {};
    }
}

bool UninstallerTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const int row = itemRow(index.row());
    if (!index.isValid() || row < 0 || index.column() != Tick || role != Qt::CheckStateRole ||
        !tickable(row))
        return false;
    auto& item = controller_.uninstalledApp->appRelatedData[static_cast<std::size_t>(row)];
    item->isSelected = value.value<Qt::CheckState>() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit tickChanged(row);
    return true;
}

Qt::ItemFlags UninstallerTableModel::flags(const QModelIndex& index) const {
    const int row = itemRow(index.row());
    if (!index.isValid() || row < 0)
        return Qt::NoItemFlags;
    // Rows of items that are gone are shown disabled.
    if (index.column() == Tick)
        return tickable(row) ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::NoItemFlags;
    return exists(row) ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QVariant UninstallerTableModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const titles[] = {"", "", "Name", "Folder", "Size", "", ""};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(titles[section]);
    if (role == Qt::UserRole)
        return DVUninstallerViewController::columnIdentifiers()[section];
    if (role == Qt::AccessibleTextRole && section >= Reveal)
        return QString::fromUtf8(buttonText(section));
    return {};
}

void UninstallerTableModel::sort(int column, Qt::SortOrder order) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> oldRows;
    for (const auto& index : before)
        oldRows.push_back(itemRow(index.row()));
    const auto& items = controller_.uninstalledApp->appRelatedData;
    const auto pathOf = [&](int row) {
        const auto& item = items[static_cast<std::size_t>(row)];
        return item && item->filePath ? item->filePath->path() : std::string();
    };
    const auto key = [&](int row) -> std::tuple<std::uint64_t, QString> {
        const auto& item = items[static_cast<std::size_t>(row)];
        const std::string path = pathOf(row);
        switch (column) {
        case Tick:
            return {item && item->isSelected ? 1 : 0, QString()};
        case Name:
            return {0, qs(platform::lastPathComponent(path))};
        case Folder:
            return {0, qs(uninstallerwindow::folderText(path))};
        case Size:
            return {item ? item->fileSize : 0, QString()};
        default:
            return {static_cast<std::uint64_t>(row), QString()};
        }
    };
    std::iota(order_.begin(), order_.end(), 0);
    if (column >= 0 && column < ColumnCount) {
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
            const auto [na, ta] = key(a);
            const auto [nb, tb] = key(b);
            const int text = ta.localeAwareCompare(tb);
            const bool less = na != nb ? na < nb : text < 0;
            const bool greater = na != nb ? na > nb : text > 0;
            return order == Qt::AscendingOrder ? less : greater;
        });
    }
    QModelIndexList after;
    for (std::size_t i = 0; i < oldRows.size(); ++i)
        after.push_back(index(viewRow(oldRows[i]), before[static_cast<qsizetype>(i)].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- The table's delegate

namespace {

// The keyboard's place, on the cells the delegate draws itself.
void drawFocus(QStyle* style, const QStyleOptionViewItem& option, QPainter* painter,
               const QWidget* widget) {
    if (!(option.state & QStyle::State_HasFocus))
        return;
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(option);
    focus.rect = option.rect.adjusted(1, 1, -1, -1);
    focus.state |= QStyle::State_KeyboardFocusChange;
    focus.backgroundColor = option.palette.color(QPalette::Base);
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
}

} // namespace

void UninstallerTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    if (index.column() == Tick) {
        // The row's background, then the check box in the middle of the cell.
        cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);
        QStyleOptionButton box;
        box.state = option.state & (QStyle::State_Enabled | QStyle::State_HasFocus);
        box.state |= index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked
                         ? QStyle::State_On
                         : QStyle::State_Off;
        const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, widget);
        box.rect = QRect(QPoint(), indicator.size());
        box.rect.moveCenter(option.rect.center());
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
        drawFocus(style, option, painter, widget);
        return;
    }
    if (index.column() == Reveal || index.column() == Preview) {
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);
        QStyleOptionToolButton button;
        button.rect = option.rect.adjusted(4, 2, -4, -2);
        button.state = option.state &
                       (QStyle::State_Enabled | QStyle::State_MouseOver | QStyle::State_HasFocus);
        button.state |= QStyle::State_AutoRaise;
        button.subControls = QStyle::SC_ToolButton;
        button.icon = index.data(Qt::DecorationRole).value<QIcon>();
        button.iconSize = QSize(16, 16);
        button.toolButtonStyle = Qt::ToolButtonIconOnly;
        style->drawComplexControl(QStyle::CC_ToolButton, &button, painter, widget);
        drawFocus(style, option, painter, widget);
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}

bool UninstallerTableDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                           const QStyleOptionViewItem& option,
                                           const QModelIndex& index) {
    const bool tick = index.column() == Tick;
    const bool button = index.column() == Reveal || index.column() == Preview;
    if (!tick && !button)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (!(index.flags() & Qt::ItemIsEnabled))
        return false;
    bool act = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Taken, so that the press neither selects nor opens anything; the release acts.
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        act = option.rect.contains(mouse->position().toPoint());
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        act = key == Qt::Key_Space || key == Qt::Key_Select;
        break;
    }
    default:
        return false;
    }
    if (!act)
        return event->type() == QEvent::MouseButtonRelease;
    if (tick) {
        if (!(index.flags() & Qt::ItemIsUserCheckable))
            return false;
        const bool on = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    emit buttonPressed(index);
    return true;
}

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

    tableModel = new UninstallerTableModel(*this);
    tableView->setModel(tableModel);
    auto* delegate = new UninstallerTableDelegate(tableView);
    tableView->setItemDelegate(delegate);
    connect(tableModel, &UninstallerTableModel::tickChanged, this,
            [this](int row) { tickChanged(row); });
    connect(delegate, &UninstallerTableDelegate::buttonPressed, this,
            [this](const QModelIndex& index) { buttonPressed(index); });
    // Return on a button cell presses it, as Space does.
    connect(tableView, &QTableView::activated, this, [this](const QModelIndex& index) {
        if (index.column() == Reveal || index.column() == Preview)
            buttonPressed(index);
    });
    // One line a row: a long folder loses its middle rather than wrapping.
    tableView->setWordWrap(false);
    tableView->setTextElideMode(Qt::ElideMiddle);
    tableView->setMouseTracking(true); // the buttons light up under the pointer
    const auto& identifiers = columnIdentifiers();
    auto* header = tableView->horizontalHeader();
    // Unsorted at first: the record's order, the application first.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    tableView->setSortingEnabled(true);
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
    tableView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    tableModel->reload();
}

QModelIndex DVUninstallerViewController::cellIndex(int row, const QString& identifier) const {
    const int column = static_cast<int>(columnIdentifiers().indexOf(identifier));
    const int shown = tableModel->viewRow(row);
    if (column < 0 || shown < 0)
        return {};
    return tableModel->index(shown, column);
}

std::string DVUninstallerViewController::selectionSummary() const {
    return uninstallerwindow::selectionSummary(*uninstalledApp);
}

void DVUninstallerViewController::tickChanged(int row) {
    if (row < 0 || row >= numberOfRowsInTableView())
        return;
    fileSelectedInfo->setText(qs(selectionSummary()));
    deleteButton->setEnabled(std::any_of(uninstalledApp->appRelatedData.begin(),
                                         uninstalledApp->appRelatedData.end(),
                                         [](const auto& item) { return item->isSelected; }));
}

void DVUninstallerViewController::buttonPressed(const QModelIndex& index) {
    if (!(index.flags() & Qt::ItemIsEnabled))
        return;
    const int row = tableModel->itemRow(index.row());
    if (index.column() == Reveal)
        revealItem(row);
    else if (index.column() == Preview)
        previewItemAt(row);
}

void DVUninstallerViewController::revealItem(int row) {
    if (row < 0 || row >= numberOfRowsInTableView())
        return;
    const auto& url = uninstalledApp->appRelatedData[static_cast<std::size_t>(row)]->filePath;
    if (url)
        desktop::revealFile(*url);
}

void DVUninstallerViewController::previewItemAt(int row) {
    if (row < 0 || row >= numberOfRowsInTableView())
        return;
    previewItem = uninstalledApp->appRelatedData[static_cast<std::size_t>(row)]->filePath;
    const auto item = previewPanelPreviewItemAtIndex(0);
    if (!item)
        return;
    const std::string path = item->path();
    desktop::previewFile(path, [window = QPointer<DVUninstallerViewController>(this), path] {
        if (window)
            window->showOwnPreview(path);
    });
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
