#include "app/ViewWindows.h"

#include "app/Storyboard.h"
#include "uninstaller/DVUninstallerViewController.h"

OpenWindow* ViewWindows::openPane(const std::string& identifier, const std::string& title,
                                  std::function<void()> closed) {
    PaneController* controller = storyboard::instantiateControllerWithIdentifier(identifier);
    if (!controller)
        return nullptr;
    controller->showInWindow(title, std::move(closed));
    return controller;
}

DVUninstallerViewController* ViewWindows::openUninstallerWindow(const platform::Url& appPath,
                                                                bool isAlreadyUninstalled,
                                                                bool isHistory,
                                                                const std::string& title) {
    return ::openUninstallerWindow(appPath, isAlreadyUninstalled, isHistory, title);
}

void ViewWindows::bringUninstallerWindowToFront(DVUninstallerViewController* controller) {
    ::bringUninstallerWindowToFront(controller);
}

std::optional<platform::Url>
ViewWindows::uninstallerWindowAppPath(const DVUninstallerViewController* controller) {
    return ::uninstallerWindowAppPath(controller);
}
