#pragma once

#include "layout/SystemLayout.h"

#include <memory>
#include <optional>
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
class PowerAssertions;
class FolderGrants;
class MountedVolumes;
class Trash;
class LoginItems;
class UserNotifications;
class Pasteboard;
class DesktopLimits;

// Every backend the program talks to, chosen once in main() (or by a test) and installed here.
// Every slot always holds a backend: a new Platform starts with the do-nothing ones of
// platform/null (and a store kept in memory only), and main() or a test replaces those it can.
struct Platform {
    Platform();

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
    std::shared_ptr<PowerAssertions> powerAssertions;
    std::shared_ptr<FolderGrants> folderGrants;
    std::shared_ptr<MountedVolumes> mountedVolumes;
    std::shared_ptr<Trash> trash;
    std::shared_ptr<LoginItems> loginItems;
    std::shared_ptr<UserNotifications> userNotifications;
    std::shared_ptr<Pasteboard> pasteboard;
    // What this desktop cannot give the tools (nothing, unless the session's backends say so).
    std::shared_ptr<DesktopLimits> limits;
    // Where the program runs: places and tables (the original layout unless main() installs
    // another).
    SystemLayout locations;
    // The program's own bundle identifier.
    std::string bundleIdentifier = "com.drevalo.Tolvane";
    // The program's own name, under which it would appear among the applications.
    std::string bundleName = "Tolvane";

    // The installed platform; before any install, one of do-nothing backends. Installing
    // replaces the previous one, and gives any slot left empty its do-nothing backend.
    // The names of the slots that hold a do-nothing backend.
    std::vector<std::string> doNothingSlots() const;

    static Platform& current();
    static void install(std::shared_ptr<Platform> platform);
};

} // namespace platform
