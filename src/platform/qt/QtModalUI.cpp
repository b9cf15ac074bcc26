#include "platform/qt/QtModalUI.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTimer>

#include <atomic>
#include <thread>
#include <vector>

// The program's icon is a resource of this static library, registered on first use.
static void registerModalResources() {
    Q_INIT_RESOURCE(resources);
}

namespace platform::qtbackend {

namespace {

// The width of the text column of an alert, in points: the width the alerts of the desktop this
// program first lived on give their text, where a two-line message stays two lines.
constexpr qreal alertTextWidthPoints = 260.0;

// The program's own icon, as an ordinary alert shows it; the caution sign is kept for critical
// alerts alone.
QIcon applicationIcon() {
    static const bool registered = (registerModalResources(), true);
    (void)registered;
    QIcon icon = QGuiApplication::windowIcon();
    if (icon.isNull())
        icon = QIcon(QStringLiteral(":/com.drevalo.Tolvane.svg"));
    return icon;
}

// A number and its unit never part at the end of a line: "1 MB" is one word to the reader.
QString keepNumbersWithUnits(const QString& text) {
    static const QRegularExpression spaceBeforeUnit(
        QStringLiteral("(\\d|\\bZero) (bytes?|KB|MB|GB|TB|PB|EB)\\b"));
    QString joined = text;
    joined.replace(spaceBeforeUnit, QStringLiteral("\\1") + QChar(0x00A0) + QStringLiteral("\\2"));
    return joined;
}

// A message box whose text column has a fixed width, the title wrapping with it, once Qt has
// laid the box out for showing.
class AlertBox : public QMessageBox {
public:
    int textWidth() const { return qRound(alertTextWidthPoints * logicalDpiX() / 72.0); }

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        fitTextColumn();
    }

private:
    void fitTextColumn() {
        const int width = textWidth();
        for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
            auto* label = findChild<QLabel*>(QLatin1String(name));
            if (!label)
                continue;
            label->setWordWrap(true);
            QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            policy.setHeightForWidth(true);
            label->setSizePolicy(policy);
            label->setFixedWidth(width);
        }
        QLayout* grid = layout();
        if (!grid)
            return;
        grid->activate();
        const int boxWidth = grid->totalMinimumSize().width();
        const int boxHeight = grid->hasHeightForWidth() ? grid->totalHeightForWidth(boxWidth)
                                                        : grid->totalMinimumSize().height();
        setFixedSize(boxWidth, boxHeight);
    }
};

// Puts a wrapped message above everything the dialog's grid holds.
void addMessageAbove(QFileDialog& dialog, const QString& message) {
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid)
        return;
    struct Placed {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    std::vector<Placed> placed;
    while (grid->count() > 0) {
        Placed p{nullptr, 0, 0, 1, 1};
        grid->getItemPosition(0, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
        p.item = grid->takeAt(0);
        placed.push_back(p);
    }
    const int columns = grid->columnCount();
    for (const Placed& p : placed)
        grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan);
    auto* label = new QLabel(message);
    label->setObjectName(QStringLiteral("panelMessage"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    grid->addWidget(label, 0, 0, 1, std::max(columns, 1));
}

// A file dialog that will not close on a folder the request refuses, whatever its own button
// logic decided.
class FilteredFileDialog : public QFileDialog {
public:
    explicit FilteredFileDialog(std::function<bool(const std::string&)> shouldEnable)
        : shouldEnable_(std::move(shouldEnable)) {}

    QString candidate() const {
        const QStringList selected = selectedFiles();
        return selected.isEmpty() ? directory().absolutePath() : selected.constFirst();
    }
    bool accepts(const QString& path) const {
        return !shouldEnable_ || shouldEnable_(path.toStdString());
    }
    void updateOpenButton() {
        auto* box = findChild<QDialogButtonBox*>();
        QPushButton* open = box ? box->button(QDialogButtonBox::Open) : nullptr;
        if (open && !accepts(candidate()))
            open->setEnabled(false);
    }
    void accept() override {
        if (accepts(candidate()))
            QFileDialog::accept();
    }

private:
    std::function<bool(const std::string&)> shouldEnable_;
};

} // namespace

AlertResponse QtModalUI::runAlert(const AlertRequest& request) {
    AlertBox box;
    if (request.style == AlertStyle::Critical) {
        box.setIcon(QMessageBox::Warning);
    } else {
        const int extent = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
        box.setIconPixmap(applicationIcon().pixmap(QSize(extent, extent) * 3 / 2));
    }
    // Texts carry names of files and programs: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(keepNumbersWithUnits(QString::fromStdString(request.messageText)));
    box.setInformativeText(keepNumbersWithUnits(QString::fromStdString(request.informativeText)));
    if (auto* title = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont font = title->font();
        font.setBold(true);
        title->setFont(font);
    }
    if (auto* details = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        details->setTextFormat(Qt::PlainText);
    std::vector<QPushButton*> buttons;
    for (std::size_t i = 0; i < request.buttons.size(); ++i) {
        const QString title = QString::fromStdString(request.buttons[i]);
        buttons.push_back(
            box.addButton(title, i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    }
    QPushButton* escape = nullptr;
    for (auto* button : buttons)
        if (button->text() == QLatin1String("Cancel"))
            escape = button;
    if (!buttons.empty()) {
        box.setDefaultButton(buttons.front());
        box.setEscapeButton(escape ? escape : buttons.back());
    }
    QCheckBox* check = nullptr;
    if (request.suppressionButtonTitle) {
        check = new QCheckBox(QString::fromStdString(*request.suppressionButtonTitle));
        box.setCheckBox(check);
    }
    box.exec();

    AlertResponse response;
    QAbstractButton* clicked = box.clickedButton();
    if (!clicked)
        clicked = box.escapeButton();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == clicked)
            response.response = AlertFirstButtonReturn + int(i);
    response.suppressionChecked = check && check->isChecked();
    return response;
}

std::optional<std::string> QtModalUI::runOpenPanel(const OpenPanelRequest& request) {
    FilteredFileDialog dialog(request.shouldEnable);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (request.canChooseDirectories && !request.canChooseFiles) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!request.title.empty() || !request.message.empty())
        dialog.setWindowTitle(
            QString::fromStdString(request.title.empty() ? request.message : request.title));
    // The callers' messages ask for the "Open" button by name.
    dialog.setLabelText(QFileDialog::Accept, request.prompt.empty()
                                                 ? QStringLiteral("Open")
                                                 : QString::fromStdString(request.prompt));
    if (!request.message.empty())
        addMessageAbove(dialog, QString::fromStdString(request.message));
    if (!request.directory.empty())
        dialog.setDirectory(QString::fromStdString(request.directory));

    // The dialog re-enables its button on its own changes; ours runs after them.
    auto refresh = [&dialog] {
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.updateOpenButton(); });
    };
    QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, refresh);
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, refresh);
    refresh();

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QString chosen = dialog.candidate();
    if (chosen.isEmpty() || !dialog.accepts(chosen))
        return std::nullopt;
    return chosen.toStdString();
}

void QtModalUI::runWithProgress(
    const std::string& title, const std::function<void(ProgressCounters&)>& work,
    const std::function<std::string(const ProgressCounters&)>& describe) {
    ProgressCounters counters;
    std::atomic<bool> finished{false};
    QProgressDialog dialog;
    dialog.setWindowTitle(QString::fromStdString(title));
    dialog.setLabelText(QString::fromStdString(describe(counters)));
    dialog.setRange(0, 0); // a busy bar: how much is left is not known
    dialog.setCancelButton(nullptr);
    dialog.setMinimumDuration(0);
    dialog.setWindowModality(Qt::ApplicationModal);
    // Closing the window does not stop the work; the window goes when the work is done.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);

    std::thread worker([&] {
        work(counters);
        finished = true;
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        dialog.setLabelText(QString::fromStdString(describe(counters)));
        if (finished)
            dialog.done(QDialog::Accepted);
    });
    poll.start(100);
    // A close request (Escape, the window's close button) keeps the loop going until the end.
    while (!finished)
        dialog.exec();
    poll.stop();
    worker.join();
}

} // namespace platform::qtbackend
