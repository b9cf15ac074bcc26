#include "effects/DVFocusModeViewController.h"

#include "app/AppDelegate.h"
#include "effects/ColorPane.h"
#include "settings/DVFocusMode.h"
#include "settings/PreferenceKeys.h"
#include "ui/DVColorWell.h"

#include "ui_DVFocusModeViewController.h"

DVFocusModeViewController::DVFocusModeViewController()
    : focusModeModel(DVFocusMode::shared()),
      ui_(std::make_unique<Ui::DVFocusModeViewController>()) {
    ui_->setupUi(view());
    viewContainerView1 = ui_->viewContainerView1;
    customColorWell = ui_->customColorWell;
    QObject::connect(customColorWell, &DVColorWell::colorChanged, view(),
                     [this] { customColorChanged(*customColorWell); });
}

DVFocusModeViewController::~DVFocusModeViewController() = default;

void DVFocusModeViewController::viewDidLoad() {
    stylePanel(viewContainerView1);
    customColorWell->setColor(effects::colorPaneSeed(focusModeModel.selectedDimColor,
                                                     focusModeModel.selectedCustomDimColor));
}

void DVFocusModeViewController::customColorChanged(DVColorWell& sender) {
    focusModeModel.selectedDimColor = "Custom Color";
    focusModeModel.selectedCustomDimColor = sender.color();
    effects::storeCustomColorChoice(focusModeModel.selectedCustomDimColor, keys::SelectedDimColor,
                                    keys::SelectedCustomDimColor);
    // Shows at once while the effect is on; otherwise only stored.
    if (auto* delegate = AppDelegate::shared())
        delegate->applyFocusMode();
}
