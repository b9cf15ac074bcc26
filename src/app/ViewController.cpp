#include "app/ViewController.h"

#include "platform/LoginItems.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "settings/PreferenceKeys.h"
#include "ui/DVSwitchButton.h"

#include "ui_ViewController.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr const char* launcherBundleIdentifier = "com.drevalo.LauncherApplication";
}

ViewController::ViewController() : ui_(std::make_unique<Ui::ViewController>()) {
    ui_->setupUi(view());
    launchAtLogin = ui_->launchAtLogin;
    viewcontainerView1 = ui_->viewcontainerView1;
    resetWarningButton = ui_->resetWarningButton;
    QObject::connect(launchAtLogin, &QAbstractButton::clicked, view(),
                     [this] { launchAtLoginClicked(*launchAtLogin); });
    QObject::connect(resetWarningButton, &QAbstractButton::clicked, view(),
                     [this] { resetWarnings(); });
}

ViewController::~ViewController() = default;

void ViewController::viewDidLoad() {
    // The switch shows the stored wish, not what the desktop holds.
    launchAtLogin->setState(
        platform::Platform::current().defaults->boolForKey(keys::LaunchAtLoginEnabled) ? 1 : 0);
    showLoginItemsProblem();
    stylePanel(viewcontainerView1);
}

// Where the desktop cannot be told to start the program at all, the pane says why under the
// switch, which then does nothing: better than an entry the desktop cannot start.
void ViewController::showLoginItemsProblem() {
    const auto& items = *platform::Platform::current().loginItems;
    const std::string reason = items.isAvailable() ? std::string() : items.unavailableReason();
    if (reason.empty())
        return;
    launchAtLoginNote = new QLabel(QString::fromStdString(reason), viewcontainerView1);
    launchAtLoginNote->setObjectName(QStringLiteral("launchAtLoginNote"));
    launchAtLoginNote->setWordWrap(true);
    launchAtLoginNote->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                               Qt::TextSelectableByKeyboard);
    launchAtLogin->setEnabled(false);
    launchAtLogin->setAccessibleDescription(launchAtLoginNote->text());
    // The note goes between the switch's row and the reset row.
    QGridLayout* grid = ui_->panelLayout;
    grid->removeWidget(ui_->resetWarningLabel);
    grid->removeWidget(resetWarningButton);
    grid->addWidget(launchAtLoginNote, 1, 0, 1, 2);
    grid->addWidget(ui_->resetWarningLabel, 2, 0);
    grid->addWidget(resetWarningButton, 2, 1, Qt::AlignRight);
    QWidget* pane = view();
    pane->resize(pane->width(), std::max(pane->height(), pane->heightForWidth(pane->width())));
}

void ViewController::launchAtLoginClicked(DVSwitchButton& sender) {
    const bool on = sender.state() == 1;
    auto& platform = platform::Platform::current();
    platform.defaults->setBool(on, keys::LaunchAtLoginEnabled);
    // What the desktop answers changes neither the stored wish nor the switch.
    platform.loginItems->setEnabled(launcherBundleIdentifier, on);
}

void ViewController::resetWarnings() {
    auto& defaults = *platform::Platform::current().defaults;
    for (const char* key :
         {keys::StartMessageAlertSuppression, keys::FocusTintAlertSuppression,
          keys::SIPStatusAlertSuppression, keys::HideDesktopIconsAlertSuppression})
        defaults.setBool(false, key);
    // Stays off for the life of this pane.
    resetWarningButton->setEnabled(false);
}
