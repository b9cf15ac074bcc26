#pragma once

#include <string>

class QWidget;

// The part of a pane's controller that every pane shares: its view, made from the pane's
// layout, and the window that view sits in. The view owns its controller: when the window
// closes, viewDidDisappear runs and both go.
class PaneController {
public:
    PaneController();
    virtual ~PaneController();
    PaneController(const PaneController&) = delete;
    PaneController& operator=(const PaneController&) = delete;

    // Runs once the view is loaded from its layout.
    virtual void viewDidLoad() {}
    // Runs when the pane's window closes.
    virtual void viewDidDisappear() {}

    QWidget* view() const { return view_; }

    // Shows the view in a titled window that keeps the layout's size.
    void showInWindow(const std::string& title);
    // Brings the window to the front even while another application is active.
    void orderFrontRegardless();

protected:
    // The shared panel look: black at 5 % alpha behind the controls, corners of radius 5.
    static void stylePanel(QWidget* panel);
    // The program shows a taskbar entry while a pane is open, and comes to the front.
    static void becomeRegularApplication();

private:
    friend class PaneView;
    QWidget* view_ = nullptr;
};

namespace storyboard {
// The controller of the layouts "Main" under identifier, with its view loaded; null when the
// layouts hold no pane of that name.
PaneController* instantiateControllerWithIdentifier(const std::string& identifier);
} // namespace storyboard
