#include "platform/qt/QtModalUI.h"
#include "platform/qt/QtStatusItem.h"
#include "platform/qt/QtTimers.h"
#include "settings/PreferenceKeys.h"
#include "support/TestPlatform.h"
#include "ui/DVDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using platform::Menu;
using platform::MenuItem;

// Processes events until done() holds or a few seconds pass.
bool pollUntil(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Hands the next modal dialog (or popup menu) to `act` once it is up. Whatever happens, a
// watchdog closes it after a few seconds so that a failing check cannot hang the test.
void whenUp(std::function<QWidget*()> find, std::function<void(QWidget*)> act) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, find, act] {
        if (QWidget* w = find()) {
            poll->stop();
            poll->deleteLater();
            act(w);
        }
    });
    poll->start();
    QTimer::singleShot(5000, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            menu->close();
    });
}

QWidget* modal() {
    return QApplication::activeModalWidget();
}
QWidget* popup() {
    return QApplication::activePopupWidget();
}

QAbstractButton* buttonTitled(QMessageBox& box, const QString& title) {
    for (auto* b : box.buttons())
        if (b->text() == title)
            return b;
    return nullptr;
}

TEST(QtMenu, MenuDataRendersIntoARealMenu) {
    Menu menu;
    menu.setAutoenablesItems(false);
    MenuItem heading("Tint Screen", "");
    heading.attributedTitle = platform::AttributedTitle{"Tint Screen", true, 14.0};
    heading.submenu = std::make_shared<Menu>("Tint Screen");
    MenuItem enable("Enable", "tintScreenEnabled:");
    enable.state = 1;
    heading.submenu->addItem(enable);
    heading.submenu->addItem(MenuItem("Red Color", "tintColorClicked:"));
    menu.addItem(heading);
    menu.addItem(MenuItem("", "", ""));
    MenuItem off("Sleep for a while", "later:");
    off.enabled = false;
    menu.addItem(off);
    MenuItem tipped("Paint Pro", "uninstallApp:");
    tipped.toolTip = "/Applications/Paint Pro.app";
    menu.addItem(tipped);
    menu.addItem(MenuItem::separatorItem());
    menu.addItem(MenuItem("Tom & Jerry", "open:"));

    QMenu rendered;
    std::vector<MenuItem*> chosen;
    platform::qtbackend::renderMenu(
        menu, rendered, [&](std::shared_ptr<MenuItem> row) { chosen.push_back(row.get()); });
    EXPECT_TRUE(rendered.toolTipsVisible());
    const auto actions = rendered.actions();
    ASSERT_EQ(actions.size(), 6);

    QAction* head = actions[0];
    EXPECT_EQ(head->text(), "Tint Screen");
    EXPECT_TRUE(head->font().bold());
    EXPECT_EQ(head->font().pixelSize(), 14);
    ASSERT_TRUE(head->menu());
    const auto subActions = head->menu()->actions();
    ASSERT_EQ(subActions.size(), 2);
    EXPECT_TRUE(subActions[0]->isCheckable() && subActions[0]->isChecked());
    EXPECT_FALSE(subActions[1]->isChecked());
    EXPECT_FALSE(actions[2]->font().bold());

    QAction* blank = actions[1];
    EXPECT_FALSE(blank->isSeparator());
    EXPECT_TRUE(blank->text().isEmpty());
    EXPECT_TRUE(blank->isEnabled());
    EXPECT_GT(rendered.actionGeometry(blank).height(), 0);

    EXPECT_FALSE(actions[2]->isEnabled());
    EXPECT_EQ(actions[3]->toolTip(), "/Applications/Paint Pro.app");
    EXPECT_TRUE(actions[4]->isSeparator());
    EXPECT_EQ(actions[5]->iconText(), "Tom & Jerry");

    subActions[0]->trigger();
    actions[1]->trigger();
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0], &heading.submenu->itemAtIndex(0));
    EXPECT_EQ(chosen[1], &menu.itemAtIndex(1));
}

TEST(QtMenu, AMenuThatEnablesItsRowsGreysRowsThatCannotAct) {
    Menu menu; // enables its rows itself
    menu.addItem(MenuItem("Countdown 14:59", ""));
    menu.addItem(MenuItem("Start", "start:"));
    MenuItem heading("Apps", "");
    heading.submenu = std::make_shared<Menu>();
    menu.addItem(heading);
    QMenu rendered;
    platform::qtbackend::renderMenu(menu, rendered, [](std::shared_ptr<MenuItem>) {});
    const auto actions = rendered.actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isEnabled());
    EXPECT_TRUE(actions[2]->isEnabled());
}

TEST(QtMenu, PopUpClosesFirstThenHandsBackTheChosenRow) {
    struct Case {
        const char* name;
        const char* pick; // nullptr: Escape
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"choose Quit", "Quit", {"close", "choose Quit"}},
        {"escape", nullptr, {"close"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto menu = std::make_shared<Menu>();
        menu->addItem(MenuItem("Preferences", "displayPreferences:"));
        menu->addItem(MenuItem("Quit", "terminate:"));
        platform::qtbackend::QtStatusItem item;
        std::vector<std::string> events;
        MenuItem* chosen = nullptr;
        item.onClose = [&] {
            events.push_back("close");
        };
        item.onChoose = [&](MenuItem& row) {
            events.push_back("choose " + row.title);
            chosen = &row;
        };
        bool seen = false;
        whenUp(popup, [&](QWidget* w) {
            auto* shown = qobject_cast<QMenu*>(w);
            seen = shown && shown == item.openMenu();
            if (!shown)
                return;
            QAction* target = nullptr;
            for (QAction* a : shown->actions())
                if (c.pick && a->text() == c.pick)
                    target = a;
            if (target) {
                shown->setActiveAction(target);
                QTest::keyClick(shown, Qt::Key_Return);
            } else {
                QTest::keyClick(shown, Qt::Key_Escape);
            }
        });
        item.popUpMenu(menu, {-11, 29});
        EXPECT_TRUE(seen);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(chosen, c.pick ? menu->itemWithTitle(c.pick) : nullptr);
        EXPECT_EQ(item.openMenu(), nullptr);
    }
}

TEST(QtAlert, MessageBoxAnswersByTheOrderTheButtonsWereAdded) {
    struct Case {
        const char* name;
        std::vector<std::string> buttons;
        std::optional<std::string> box;
        bool tick;
        const char* press; // a button title, or nullptr for Escape
        int response;
        bool checked;
    };
    const Case cases[] = {
        {"ticked + Cancel",
         {"Clear", "Cancel"},
         "Delete contents of Downloads folder",
         true,
         "Cancel",
         1001,
         true},
        {"OK, not ticked", {"OK"}, "Do not show again", false, "OK", 1000, false},
        {"ticked + OK", {"OK"}, "Do not show again", true, "OK", 1000, true},
        {"no box, Escape on one button", {"OK"}, std::nullopt, false, nullptr, 1000, false},
        {"Escape picks Cancel", {"Clear", "Cancel"}, std::nullopt, false, nullptr, 1001, false},
        {"third button", {"Move", "Cancel", "Keep"}, std::nullopt, false, "Keep", 1002, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::AlertRequest request;
        request.messageText = "Confirm <b>Cleanup</b>";
        request.informativeText = "It may take minutes.";
        request.buttons = c.buttons;
        request.suppressionButtonTitle = c.box;
        whenUp(modal, [&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) {
                ADD_FAILURE() << "not a message box";
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
                return;
            }
            EXPECT_EQ(box->text(), "Confirm <b>Cleanup</b>");
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->informativeText(), "It may take minutes.");
            EXPECT_EQ(box->icon(), QMessageBox::NoIcon)
                << "an ordinary alert shows the program's icon";
            EXPECT_FALSE(box->iconPixmap().isNull());
            EXPECT_EQ(box->buttons().size(), qsizetype(c.buttons.size()));
            ASSERT_TRUE(box->defaultButton());
            EXPECT_EQ(box->defaultButton()->text().toStdString(), c.buttons[0]);
            EXPECT_EQ(box->checkBox() != nullptr, c.box.has_value());
            if (box->checkBox()) {
                EXPECT_EQ(box->checkBox()->text().toStdString(), *c.box);
                if (c.tick)
                    QTest::mouseClick(box->checkBox(), Qt::LeftButton);
            }
            QAbstractButton* target = c.press ? buttonTitled(*box, c.press) : nullptr;
            if (target)
                QTest::mouseClick(target, Qt::LeftButton);
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        auto response = platform::qtbackend::QtModalUI().runAlert(request);
        EXPECT_EQ(response.response, c.response);
        EXPECT_EQ(response.suppressionChecked, c.checked);
    }
}

TEST(QtAlert, WelcomeTickedOnARealAlertIsRemembered) {
    auto t = testing_support::makeTestPlatform();
    t.platform->modalUI = std::make_shared<platform::qtbackend::QtModalUI>();
    whenUp(modal, [](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->checkBox()) {
            ADD_FAILURE() << "no check box";
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            return;
        }
        box->checkBox()->setChecked(true);
        QTest::mouseClick(box->buttons().constFirst(), Qt::LeftButton);
    });
    auto result = DVDialog::shared().showAlertWithSuppression(
        "", "OK", "Welcome to Tolvane!", "Hello", std::string("Do not show again"));
    EXPECT_EQ(result, std::make_pair(true, true));
    EXPECT_TRUE(t.platform->defaults->boolForKey(keys::StartMessageAlertSuppression));
}

TEST(QtOpenPanel, OpenFollowsTheFilter) {
    testing_support::TempDir dir;
    const std::string allowed = dir.makeDir("allowed");
    const std::string other = dir.makeDir("other");
    struct Case {
        const char* name;
        std::string start;
        bool enabled;
        std::optional<std::string> result;
    };
    const Case cases[] = {
        {"accepted folder", allowed, true, allowed},
        {"refused folder", other, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::OpenPanelRequest request;
        request.directory = c.start;
        request.prompt = "Grant Access";
        request.shouldEnable = [&](const std::string& path) {
            return path == allowed;
        };
        whenUp(modal, [&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            auto* buttons = dialog ? dialog->findChild<QDialogButtonBox*>() : nullptr;
            QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
            if (!open) {
                ADD_FAILURE() << "no Open button";
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
                return;
            }
            QTest::qWait(100); // the dialog settles its own button state first
            EXPECT_EQ(open->text(), "Grant Access");
            EXPECT_EQ(open->isEnabled(), c.enabled);
            static_cast<QDialog*>(dialog)->accept(); // a refused folder keeps the panel open
            if (dialog->isVisible())
                dialog->reject();
        });
        EXPECT_EQ(platform::qtbackend::QtModalUI().runOpenPanel(request), c.result);
    }
}

TEST(QtTimers, RepeatUntilInvalidatedAndLiveWithoutAnOwner) {
    platform::qtbackend::QtTimers timers;
    int ticks = 0;
    auto timer = timers.scheduledRepeatingTimer(0.01, [&] { ++ticks; });
    EXPECT_EQ(timer->timeInterval(), 0.01);
    ASSERT_TRUE(pollUntil([&] { return ticks >= 3; }));
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    const int stoppedAt = ticks;
    QTest::qWait(60);
    EXPECT_EQ(ticks, stoppedAt);

    // Like a run loop, the backend keeps a timer nobody holds until it is invalidated.
    int unowned = 0;
    timers.scheduledRepeatingTimer(0.01, [&] { ++unowned; });
    EXPECT_TRUE(pollUntil([&] { return unowned >= 2; }));

    // A block may invalidate and drop its own timer.
    std::shared_ptr<platform::Timer> self;
    int once = 0;
    self = timers.scheduledRepeatingTimer(0.005, [&] {
        ++once;
        self->invalidate();
        self.reset();
    });
    QTest::qWait(80);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(timers.liveTimerCount(), 1u);
}

TEST(QtTimers, MainQueueRunsLaterInOrder) {
    platform::qtbackend::QtMainQueue queue;
    std::vector<int> ran;
    queue.asyncAfter(0.03, [&] { ran.push_back(3); });
    queue.async([&] { ran.push_back(1); });
    queue.async([&] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty()) << "nothing runs inside the caller";
    EXPECT_TRUE(pollUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

} // namespace
