#pragma once

#include "base/Url.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class DVUninstallerViewController;

// A window the program opened, as the program's logic sees it.
class OpenWindow {
public:
    virtual ~OpenWindow() = default;
    // Brings the window to the front even while another application is active.
    virtual void orderFrontRegardless() = 0;
};

// How the logic opens its windows without knowing the views: main() installs the views' factory,
// tests install theirs. Until one is installed no window opens.
class Windows {
public:
    virtual ~Windows() = default;

    // The pane under identifier ("ViewController", "DVFocusModeViewController",
    // "DVTintScreenViewController"), loaded and shown in a titled window that keeps its size;
    // closed runs once, when that window closes. Null when there is no such pane.
    virtual OpenWindow* openPane(const std::string& identifier, const std::string& title,
                                 std::function<void()> closed) = 0;

    // The uninstaller window for an application (a new uninstallation) or a history record,
    // loaded, titled and brought forward.
    virtual DVUninstallerViewController* openUninstallerWindow(const platform::Url& appPath,
                                                               bool isAlreadyUninstalled,
                                                               bool isHistory,
                                                               const std::string& title) = 0;
    virtual void bringUninstallerWindowToFront(DVUninstallerViewController* controller) = 0;
    virtual std::optional<platform::Url>
    uninstallerWindowAppPath(const DVUninstallerViewController* controller) = 0;

    static Windows& installed();
    // Replaces the installed factory; null installs the one that opens nothing.
    static void install(std::shared_ptr<Windows> windows);
};
