#include "app/AppDelegate.h"
#include "app/Windows.h"

namespace {

// Opens the pane into the delegate's field unless one is open, then brings it forward. The field
// empties when that pane's window closes.
void displayPane(AppDelegate& delegate, OpenWindow* AppDelegate::*field,
                 const std::string& identifier, const std::string& title) {
    if (!(delegate.*field)) {
        auto opened = std::make_shared<OpenWindow*>(nullptr);
        *opened = Windows::installed().openPane(identifier, title, [field, opened] {
            AppDelegate* current = AppDelegate::shared();
            if (current && current->*field == *opened)
                current->*field = nullptr;
        });
        delegate.*field = *opened;
    }
    if (OpenWindow* pane = delegate.*field)
        pane->orderFrontRegardless();
}

} // namespace

void AppDelegate::displayPreferences(platform::MenuItem&) {
    displayPane(*this, &AppDelegate::globalPreferences, "ViewController", "Preferences");
}

void AppDelegate::displayFocusModePreferences(platform::MenuItem&) {
    displayPane(*this, &AppDelegate::focusModePreferences, "DVFocusModeViewController",
                "Focus Mode Preferences");
}

void AppDelegate::displayTintScreenPreferences(platform::MenuItem&) {
    displayPane(*this, &AppDelegate::tintScreenPreferences, "DVTintScreenViewController",
                "Tint Screen Preferences");
}
