// What a user reads in an alert and in the folder panel, on a real X server: the alert's icon,
// the width of its text and where its lines break; the panel's message and its button.

#include "platform/qt/QtModalUI.h"
#include "support/TempDir.h"
#include "x11/support/X11Support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

static void registerResources() {
    Q_INIT_RESOURCE(resources);
}

namespace {

class UxDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fx::haveDisplay() || QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X server";
        registerResources();
    }
};

// Hands the next modal dialog to `look` once the server has it on screen, then closes it.
// A watchdog closes it anyway, so a failed check cannot hang the test.
void whenShown(const std::function<void(QDialog&)>& look) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, look] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        fx::settle(50); // let the box take its final size
        look(*dialog);
        dialog->reject();
    });
    poll->start();
    QTimer::singleShot(8000, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
}

QLabel* labelNamed(QWidget& box, const char* name) {
    return box.findChild<QLabel*>(QLatin1String(name));
}

// The lines of a label's text as the label breaks them at its width.
QStringList linesOf(const QLabel& label) {
    QTextLayout layout(label.text(), label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label.contentsRect().width());
        lines << label.text().mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

platform::AlertRequest alert(std::string title, std::string text) {
    platform::AlertRequest request;
    request.messageText = std::move(title);
    request.informativeText = std::move(text);
    request.buttons = {"OK"};
    return request;
}

TEST_F(UxDialogs, AnOrdinaryAlertShowsTheProgramsIconAndA260PointTextColumn) {
    const std::string welcome = "I am a menubar only app. Please click my icon from the menubar to "
                                "get started. Hope you love me!";
    bool looked = false;
    whenShown([&](QDialog& dialog) {
        looked = true;
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon) << "a standard icon (the warning sign) shows";
        const QImage shown = box->iconPixmap().toImage();
        ASSERT_FALSE(shown.isNull());
        const QImage warning = box->style()
                                   ->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, box)
                                   .pixmap(box->iconPixmap().size())
                                   .toImage()
                                   .convertToFormat(shown.format());
        EXPECT_NE(shown, warning);
        const QImage program = QIcon(":/com.drevalo.Tolvane.svg")
                                   .pixmap(box->iconPixmap().size())
                                   .toImage()
                                   .convertToFormat(shown.format());
        EXPECT_EQ(shown, program) << "the icon is not the program's";

        QLabel* text = labelNamed(*box, "qt_msgbox_informativelabel");
        QLabel* title = labelNamed(*box, "qt_msgbox_label");
        ASSERT_TRUE(text && title);
        const int expected = qRound(260.0 * box->logicalDpiX() / 72.0);
        EXPECT_NEAR(text->width(), expected, 2);
        EXPECT_NEAR(title->width(), expected, 2);
        const QStringList lines = linesOf(*text);
        EXPECT_GE(lines.size(), 2) << lines.join('|').toStdString();
        EXPECT_LE(lines.size(), 4) << lines.join('|').toStdString();
        // The label is tall enough for all its lines: none is cut off.
        EXPECT_GE(text->height(), lines.size() * text->fontMetrics().lineSpacing());
        EXPECT_TRUE(text->isVisible());
    });
    platform::qtbackend::QtModalUI().runAlert(alert("Welcome to Tolvane!", welcome));
    EXPECT_TRUE(looked);
}

TEST_F(UxDialogs, ACriticalAlertKeepsTheCautionSign) {
    bool looked = false;
    whenShown([&](QDialog& dialog) {
        looked = true;
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
    });
    auto request = alert("Cleanup failed", "Please grant access for the cleanup to succeed");
    request.style = platform::AlertStyle::Critical;
    platform::qtbackend::QtModalUI().runAlert(request);
    EXPECT_TRUE(looked);
}

TEST_F(UxDialogs, ANumberAndItsUnitStayOnOneLine) {
    // The same result with more and more words in front, so that one of them brings "1 MB" to
    // the end of a line.
    int checked = 0;
    for (int words = 0; words < 40; ++words) {
        std::string text = "Unneeded data";
        for (int i = 0; i < words; ++i)
            text += " of";
        text += " with a total size of 1 MB has been successfully cleaned up!";
        SCOPED_TRACE(text);
        whenShown([&](QDialog& dialog) {
            QLabel* label = labelNamed(dialog, "qt_msgbox_informativelabel");
            ASSERT_TRUE(label);
            ++checked;
            const QStringList lines = linesOf(*label);
            for (int i = 0; i + 1 < lines.size(); ++i)
                EXPECT_FALSE(lines[i].trimmed().endsWith(QLatin1String(" 1")) &&
                             lines[i + 1].startsWith(QLatin1String("MB")))
                    << lines.join('|').toStdString();
            // The words themselves are unchanged: only the space between them holds.
            QString read = label->text();
            read.replace(QChar(0x00A0), QLatin1Char(' '));
            EXPECT_EQ(read.toStdString(), text);
        });
        platform::qtbackend::QtModalUI().runAlert(alert("Cleanup Successful", text));
    }
    EXPECT_EQ(checked, 40);
}

TEST_F(UxDialogs, TheFolderPanelShowsItsMessageAboveTheListAndAnOpenButton) {
    testing_support::TempDir dir;
    const std::string home = dir.makeDir("ann");
    const std::string message =
        "Please choose your home folder \"ann\" in this panel and click the "
        "\"Open\" button.\n(The button will be enabled when you have "
        "selected the correct folder.)";
    platform::OpenPanelRequest request;
    request.title = "Select Folder";
    request.message = message;
    request.directory = home;
    request.shouldEnable = [&](const std::string& path) {
        return path == home;
    };
    bool looked = false;
    whenShown([&](QDialog& dialog) {
        looked = true;
        ASSERT_TRUE(qobject_cast<QFileDialog*>(&dialog));
        EXPECT_TRUE(dialog.windowTitle().startsWith("Select Folder"));
        QLabel* shown = nullptr;
        for (auto* label : dialog.findChildren<QLabel*>())
            if (label->isVisible() && label->text().toStdString() == message)
                shown = label;
        ASSERT_TRUE(shown) << "the message is not on the panel";
        EXPECT_GT(shown->height(), shown->fontMetrics().lineSpacing()) << "cut to one line";
        const QPoint messageAt = shown->mapTo(&dialog, QPoint(0, shown->height()));
        for (auto* list : dialog.findChildren<QAbstractItemView*>()) {
            if (!list->isVisible())
                continue;
            EXPECT_LE(messageAt.y(), list->mapTo(&dialog, QPoint(0, 0)).y())
                << "the message is not above the list";
        }
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        ASSERT_TRUE(open);
        fx::waitUntil([&] { return open->isEnabled(); }, 1000);
        EXPECT_EQ(open->text().remove('&'), "Open");
        EXPECT_TRUE(open->isEnabled()) << "the expected folder is current";
    });
    EXPECT_EQ(platform::qtbackend::QtModalUI().runOpenPanel(request), std::nullopt);
    EXPECT_TRUE(looked);
}

} // namespace
