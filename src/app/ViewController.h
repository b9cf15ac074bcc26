#pragma once

#include "app/Storyboard.h"

#include <memory>

class DVSwitchButton;
class QPushButton;
class QWidget;
namespace Ui {
class ViewController;
}

// The preferences pane: the launch-at-login switch and the button that brings the silenced
// warnings back.
class ViewController : public PaneController {
public:
    ViewController();
    ~ViewController() override;

    void viewDidLoad() override;

    void launchAtLoginClicked(DVSwitchButton& sender);
    void resetWarnings();

    // Outlets, owned by the view.
    DVSwitchButton* launchAtLogin = nullptr;
    QWidget* viewcontainerView1 = nullptr;
    QPushButton* resetWarningButton = nullptr;

private:
    std::unique_ptr<Ui::ViewController> ui_;
};
