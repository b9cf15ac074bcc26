#pragma once

#include "app/OpenWindows.h"
#include "app/Windows.h"

#include <functional>
#include <optional>
#include <string>

class QWidget;

// The part of a pane's controller that every pane shares: its view, made from the pane's
// layout, and the window that view sits in. The view owns its controller: when the window
// closes, viewDidDisappear runs and both go.
class PaneController : public OpenWindow {
public:
    PaneController();
    ~PaneController() override;
    PaneController(const PaneController&) = delete;
    PaneController& operator=(const PaneController&) = delete;

    // Runs once the view is loaded from its layout.
    virtual void viewDidLoad() {}
    // Runs when the pane's window closes.
    virtual void viewDidDisappear() {}

    QWidget* view() const { return view_; }

    // Shows the view in a titled window that keeps the layout's size; closed runs once, when the
    // window closes. The window counts among the program's open windows while it shows.
    void showInWindow(const std::string& title, std::function<void()> closed = {});
    void orderFrontRegardless() override;

protected:
    // The shared panel look: black at 5 % alpha behind the controls, corners of radius 5.
    static void stylePanel(QWidget* panel);

private:
    friend class PaneView;
    QWidget* view_ = nullptr;
    std::function<void()> closed_;
    std::optional<OpenWindows::Membership> open_;
};

namespace storyboard {
// The controller of the layouts "Main" under identifier, with its view loaded; null when the
// layouts hold no pane of that name.
PaneController* instantiateControllerWithIdentifier(const std::string& identifier);
} // namespace storyboard
