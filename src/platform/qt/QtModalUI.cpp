#include "platform/qt/QtModalUI.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <thread>
#include <vector>

namespace platform::qtbackend {

namespace {

QMessageBox::Icon iconFor(AlertStyle style) {
    switch (style) {
    case AlertStyle::Warning:
        return QMessageBox::Warning;
    case AlertStyle::Informational:
        return QMessageBox::Information;
    case AlertStyle::Critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::Warning;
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
    QMessageBox box;
    box.setIcon(iconFor(request.style));
    // Texts carry names of files and programs: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(request.messageText));
    box.setInformativeText(QString::fromStdString(request.informativeText));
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
    if (!request.prompt.empty())
        dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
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
