#pragma once

#include "app/Storyboard.h"

#include <memory>

class DVSwitchButton;
class QLabel;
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
    // Why launching at login cannot work here; absent when it can.
    QLabel* launchAtLoginNote = nullptr;

private:
    void showLoginItemsProblem();
    std::unique_ptr<Ui::ViewController> ui_;
};
