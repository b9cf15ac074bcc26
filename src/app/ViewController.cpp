#include "app/ViewController.h"

#include "platform/LoginItems.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "settings/PreferenceKeys.h"
#include "ui/DVSwitchButton.h"

#include "ui_ViewController.h"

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
    stylePanel(viewcontainerView1);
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
