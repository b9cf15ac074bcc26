#pragma once

#include "app/Windows.h"

// The views' factory of windows: the panes of the layouts "Main" and the uninstaller windows.
class ViewWindows : public Windows {
public:
    OpenWindow* openPane(const std::string& identifier, const std::string& title,
                         std::function<void()> closed) override;
    DVUninstallerViewController* openUninstallerWindow(const platform::Url& appPath,
                                                       bool isAlreadyUninstalled, bool isHistory,
                                                       const std::string& title) override;
    void bringUninstallerWindowToFront(DVUninstallerViewController* controller) override;
    std::optional<platform::Url>
    uninstallerWindowAppPath(const DVUninstallerViewController* controller) override;
};
