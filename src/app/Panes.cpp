#include "app/AppDelegate.h"
#include "app/Storyboard.h"
#include "app/ViewController.h"
#include "effects/DVFocusModeViewController.h"
#include "effects/DVTintScreenViewController.h"

PaneController* AppDelegate::openStoryboardWindow(const std::string& identifier,
                                                  const std::string& title) {
    PaneController* controller = storyboard::instantiateControllerWithIdentifier(identifier);
    if (!controller)
        return nullptr;
    controller->showInWindow(title);
    return controller;
}

void AppDelegate::displayPreferences(platform::MenuItem&) {
    if (globalPreferences) {
        globalPreferences->orderFrontRegardless();
        return;
    }
    PaneController* pane = storyboard::instantiateControllerWithIdentifier("ViewController");
    globalPreferences = dynamic_cast<ViewController*>(pane);
    if (!globalPreferences) {
        delete pane;
        return;
    }
    globalPreferences->showInWindow("Preferences");
    globalPreferences->orderFrontRegardless();
}

namespace {

// Opens the pane into field unless one is open, then brings it forward.
template <class Controller>
void displayPane(AppDelegate& delegate, Controller*& field, const std::string& identifier,
                 const std::string& title) {
    if (!field) {
        PaneController* pane = delegate.openStoryboardWindow(identifier, title);
        field = dynamic_cast<Controller*>(pane);
        if (!field)
            delete pane;
    }
    if (!field)
        return;
    field->orderFrontRegardless();
}

} // namespace

void AppDelegate::displayFocusModePreferences(platform::MenuItem&) {
    displayPane(*this, focusModePreferences, "DVFocusModeViewController", "Focus Mode Preferences");
}

void AppDelegate::displayTintScreenPreferences(platform::MenuItem&) {
    displayPane(*this, tintScreenPreferences, "DVTintScreenViewController",
                "Tint Screen Preferences");
}
