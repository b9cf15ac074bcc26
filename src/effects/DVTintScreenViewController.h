#pragma once

#include "app/Storyboard.h"

#include <memory>

class DVTintScreen;
class DVColorWell;
class QWidget;
namespace Ui {
class DVTintScreenViewController;
}

// The pane with one colour well that picks the custom tint colour.
class DVTintScreenViewController : public PaneController {
public:
    DVTintScreenViewController();
    ~DVTintScreenViewController() override;

    void viewDidLoad() override;
    void customColorChanged(DVColorWell& sender);

    // Outlets, owned by the view.
    QWidget* viewContainerView1 = nullptr;
    DVColorWell* customColorWell = nullptr;
    DVTintScreen& tintScreenModel;

private:
    std::unique_ptr<Ui::DVTintScreenViewController> ui_;
};
