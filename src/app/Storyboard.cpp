#include "app/Storyboard.h"

#include "app/ViewController.h"
#include "effects/DVFocusModeViewController.h"
#include "effects/DVTintScreenViewController.h"

#include <QCloseEvent>
#include <QWidget>

#include <functional>
#include <map>

// The top-level widget of a pane. It owns the pane's controller.
class PaneView : public QWidget {
public:
    explicit PaneView(PaneController* controller) : controller_(controller) {
        setAttribute(Qt::WA_DeleteOnClose);
    }
    ~PaneView() override {
        if (!controller_)
            return;
        PaneController* controller = controller_;
        controller_ = nullptr;
        controller->view_ = nullptr;
        delete controller;
    }
    // The controller goes first; the view stays to be deleted by whoever deletes it.
    void release() { controller_ = nullptr; }

protected:
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        if (event->isAccepted() && controller_ && !disappeared_) {
            disappeared_ = true;
            controller_->viewDidDisappear();
            controller_->open_.reset();
            if (auto closed = std::move(controller_->closed_))
                closed();
        }
    }

private:
    PaneController* controller_;
    bool disappeared_ = false;
};

PaneController::PaneController() : view_(new PaneView(this)) {}

PaneController::~PaneController() {
    if (!view_)
        return;
    auto* view = static_cast<PaneView*>(view_);
    view_ = nullptr;
    view->release();
    delete view;
}

void PaneController::showInWindow(const std::string& title, std::function<void()> closed) {
    closed_ = std::move(closed);
    // No resizing: the pane keeps the size its layout gives it, grown only where larger fonts
    // need more room.
    view_->setFixedSize(view_->size().expandedTo(view_->minimumSizeHint()));
    view_->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint);
    view_->setWindowTitle(QString::fromStdString(title));
    view_->show();
    if (!open_)
        open_.emplace();
}

void PaneController::orderFrontRegardless() {
    view_->show();
    view_->raise();
    view_->activateWindow();
}

void PaneController::stylePanel(QWidget* panel) {
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet(QStringLiteral("#%1 { background-color: rgba(0, 0, 0, 13); "
                                        "border-radius: 5px; }")
                             .arg(panel->objectName()));
}

namespace storyboard {

PaneController* instantiateControllerWithIdentifier(const std::string& identifier) {
    static const std::map<std::string, std::function<PaneController*()>> panes = {
        {"ViewController",
         [] {
             return new ViewController();
         }},
        {"DVFocusModeViewController",
         [] {
             return new DVFocusModeViewController();
         }},
        {"DVTintScreenViewController",
         [] {
             return new DVTintScreenViewController();
         }},
    };
    auto pane = panes.find(identifier);
    if (pane == panes.end())
        return nullptr;
    PaneController* controller = pane->second();
    controller->viewDidLoad();
    return controller;
}

} // namespace storyboard
