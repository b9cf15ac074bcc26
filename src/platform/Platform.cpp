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

template <class Backend> struct DoNothing { using type = Backend; };

// Every slot but the store, with its name and the do-nothing backend that fills it.
template <class P, class Visit> void eachSlot(P& p, Visit&& visit) {
    visit(p.modalUI, DoNothing<null::NullModalUI>{}, "modalUI");
    visit(p.statusBar, DoNothing<null::NullStatusBar>{}, "statusBar");
    visit(p.application, DoNothing<null::NullApplication>{}, "application");
    visit(p.timers, DoNothing<null::NullTimers>{}, "timers");
    visit(p.mainQueue, DoNothing<null::NullMainQueue>{}, "mainQueue");
    visit(p.clock, DoNothing<null::NullClock>{}, "clock");
    visit(p.screens, DoNothing<null::NullScreens>{}, "screens");
    visit(p.distributedNotifications, DoNothing<null::NullDistributedNotifications>{},
          "distributedNotifications");
    visit(p.workspace, DoNothing<null::NullWorkspace>{}, "workspace");
    visit(p.userDatabase, DoNothing<null::NullUserDatabase>{}, "userDatabase");
    visit(p.windowServer, DoNothing<null::NullWindowServer>{}, "windowServer");
    visit(p.windows, DoNothing<null::NullWindowFactory>{}, "windows");
    visit(p.pointer, DoNothing<null::NullPointerMonitor>{}, "pointer");
    visit(p.powerAssertions, DoNothing<null::NullPowerAssertions>{}, "powerAssertions");
    visit(p.folderGrants, DoNothing<null::NullFolderGrants>{}, "folderGrants");
    visit(p.mountedVolumes, DoNothing<null::NullMountedVolumes>{}, "mountedVolumes");
    visit(p.trash, DoNothing<null::NullTrash>{}, "trash");
    visit(p.loginItems, DoNothing<null::NullLoginItems>{}, "loginItems");
    visit(p.userNotifications, DoNothing<null::NullUserNotifications>{}, "userNotifications");
    visit(p.pasteboard, DoNothing<null::NullPasteboard>{}, "pasteboard");
    // Nothing lacking, unless the session's backends say otherwise.
    visit(p.limits, DoNothing<DesktopLimits>{}, "limits");
}

// The do-nothing backends, in every slot that has none.
void fillEmptySlots(Platform& p) {
    if (!p.defaults)
        p.defaults = std::make_shared<UserDefaults>(std::string());
    eachSlot(p, [](auto& slot, auto backend, const char*) {
        if (!slot)
            slot = std::make_shared<typename decltype(backend)::type>();
    });
}

} // namespace

Platform::Platform() {
    fillEmptySlots(*this);
}

Platform& Platform::current() {
    return *installed();
}

std::vector<std::string> Platform::doNothingSlots() const {
    std::vector<std::string> names;
    eachSlot(*this, [&names](const auto& slot, auto backend, const char* name) {
        if (dynamic_cast<const typename decltype(backend)::type*>(slot.get()))
            names.emplace_back(name);
    });
    return names;
}

void Platform::install(std::shared_ptr<Platform> platform) {
    if (!platform)
        platform = std::make_shared<Platform>();
    fillEmptySlots(*platform);
    installed() = std::move(platform);
}

} // namespace platform
