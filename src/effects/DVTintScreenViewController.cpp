#include "effects/DVTintScreenViewController.h"

#include "app/AppDelegate.h"
#include "effects/ColorPane.h"
#include "settings/DVTintScreen.h"
#include "settings/PreferenceKeys.h"
#include "ui/DVColorWell.h"

#include "ui_DVTintScreenViewController.h"

DVTintScreenViewController::DVTintScreenViewController()
    : tintScreenModel(DVTintScreen::shared()),
      ui_(std::make_unique<Ui::DVTintScreenViewController>()) {
    ui_->setupUi(view());
    viewContainerView1 = ui_->viewContainerView1;
    customColorWell = ui_->customColorWell;
    QObject::connect(customColorWell, &DVColorWell::colorChanged, view(),
                     [this] { customColorChanged(*customColorWell); });
}

DVTintScreenViewController::~DVTintScreenViewController() = default;

void DVTintScreenViewController::viewDidLoad() {
    stylePanel(viewContainerView1);
    customColorWell->setColor(effects::colorPaneSeed(
        tintScreenModel.selectedTintScreenColor, tintScreenModel.selectedCustomTintScreenColor));
}

void DVTintScreenViewController::customColorChanged(DVColorWell& sender) {
    tintScreenModel.selectedTintScreenColor = "Custom Color";
    tintScreenModel.selectedCustomTintScreenColor = sender.color();
    effects::storeCustomColorChoice(tintScreenModel.selectedCustomTintScreenColor,
                                    keys::SelectedTintScreenColor,
                                    keys::SelectedCustomTintScreenColor);
    // Shows at once while the effect is on; otherwise only stored.
    if (auto* delegate = AppDelegate::shared())
        delegate->applyTintScreen();
}
