#include "platform/Platform.h"

#include "platform/DesktopLimits.h"
#include "platform/UserDefaults.h"
#include "platform/null/NullBackends.h"

namespace platform {

namespace {

std::shared_ptr<Platform>& installed() {
    static std::shared_ptr<Platform> platform = std::make_shared<Platform>();
    return platform;
}

template <class Slot, class Backend> void fill(std::shared_ptr<Slot>& slot) {
    if (!slot)
        slot = std::make_shared<Backend>();
}

// The do-nothing backends, in every slot that has none.
void fillEmptySlots(Platform& p) {
    if (!p.defaults)
        p.defaults = std::make_shared<UserDefaults>(std::string());
    fill<ModalUI, null::NullModalUI>(p.modalUI);
    fill<StatusBar, null::NullStatusBar>(p.statusBar);
    fill<Application, null::NullApplication>(p.application);
    fill<Timers, null::NullTimers>(p.timers);
    fill<MainQueue, null::NullMainQueue>(p.mainQueue);
    fill<Clock, null::NullClock>(p.clock);
    fill<Screens, null::NullScreens>(p.screens);
    fill<DistributedNotifications, null::NullDistributedNotifications>(p.distributedNotifications);
    fill<Workspace, null::NullWorkspace>(p.workspace);
    fill<UserDatabase, null::NullUserDatabase>(p.userDatabase);
    fill<WindowServer, null::NullWindowServer>(p.windowServer);
    fill<WindowFactory, null::NullWindowFactory>(p.windows);
    fill<PointerMonitor, null::NullPointerMonitor>(p.pointer);
    fill<PowerAssertions, null::NullPowerAssertions>(p.powerAssertions);
    fill<FolderGrants, null::NullFolderGrants>(p.folderGrants);
    fill<MountedVolumes, null::NullMountedVolumes>(p.mountedVolumes);
    fill<Trash, null::NullTrash>(p.trash);
    fill<LoginItems, null::NullLoginItems>(p.loginItems);
    fill<UserNotifications, null::NullUserNotifications>(p.userNotifications);
    fill<Pasteboard, null::NullPasteboard>(p.pasteboard);
    fill<DesktopLimits, DesktopLimits>(p.limits);
}

} // namespace

Platform::Platform() {
    fillEmptySlots(*this);
}

Platform& Platform::current() {
    return *installed();
}

void Platform::install(std::shared_ptr<Platform> platform) {
    if (!platform)
        platform = std::make_shared<Platform>();
    fillEmptySlots(*platform);
    installed() = std::move(platform);
}

} // namespace platform
