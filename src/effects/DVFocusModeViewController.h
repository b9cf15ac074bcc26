#pragma once

#include "app/Storyboard.h"

#include <memory>

class DVFocusMode;
class DVColorWell;
class QWidget;
namespace Ui {
class DVFocusModeViewController;
}

// The pane with one colour well that picks the custom dim colour of focus mode.
class DVFocusModeViewController : public PaneController {
public:
    DVFocusModeViewController();
    ~DVFocusModeViewController() override;

    void viewDidLoad() override;
    void customColorChanged(DVColorWell& sender);

    // Outlets, owned by the view.
    QWidget* viewContainerView1 = nullptr;
    DVColorWell* customColorWell = nullptr;
    DVFocusMode& focusModeModel;

private:
    std::unique_ptr<Ui::DVFocusModeViewController> ui_;
};
