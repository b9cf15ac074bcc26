#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

class UserDefaults;
class ModalUI;
class StatusBar;
class Application;
class Timers;
class MainQueue;
class Clock;
class Screens;
class DistributedNotifications;
class Workspace;
class UserDatabase;
class WindowServer;
class WindowFactory;
class PointerMonitor;
class FolderGrants;
class MountedVolumes;

// Fixed places of the file system. The real platform uses the literals; tests point them into
// temporary folders.
struct FileSystemLocations {
    std::string applicationsFolder = "/Applications";
    // Prefixed to the absolute system paths the program reads ("/private/var/db/receipts/",
    // "/Library/Logs/DiagnosticReports", ...): empty on the real platform.
    std::string systemRoot;
    // The uninstaller's system folder.
    std::string privateVarFolder() const { return systemRoot + "/private/var"; }
    // Mount points at or below these folders are the user's volumes.
    std::vector<std::string> volumeRoots = {"/Volumes"};
};

// Every backend the program talks to, chosen once in main() (or by a test) and installed here.
struct Platform {
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<ModalUI> modalUI;
    std::shared_ptr<StatusBar> statusBar;
    std::shared_ptr<Application> application;
    std::shared_ptr<Timers> timers;
    std::shared_ptr<MainQueue> mainQueue;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Screens> screens;
    std::shared_ptr<DistributedNotifications> distributedNotifications;
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<UserDatabase> userDatabase;
    std::shared_ptr<WindowServer> windowServer;
    std::shared_ptr<WindowFactory> windows;
    std::shared_ptr<PointerMonitor> pointer;
    std::shared_ptr<FolderGrants> folderGrants;
    std::shared_ptr<MountedVolumes> mountedVolumes;
    FileSystemLocations locations;
    // The program's own bundle identifier.
    std::string bundleIdentifier = "com.drevalo.Tolvane";

    // The installed platform. Installing replaces the previous one.
    static Platform& current();
    static void install(std::shared_ptr<Platform> platform);
    static bool isInstalled();
};

} // namespace platform
