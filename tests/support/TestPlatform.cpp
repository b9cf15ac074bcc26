#include "support/TestPlatform.h"

#include "base/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "platform/linux/PathGrants.h"

namespace testing_support {

namespace {

std::shared_ptr<platform::Platform> buildPlatform(const TempDir& dir) {
    dir.makeDir("config");
    auto p = std::make_shared<platform::Platform>();
    p->defaults =
        std::make_shared<platform::UserDefaults>(dir / "config/com.drevalo.Tolvane.plist");
    p->modalUI = std::make_shared<platform::testing::ScriptedModalUI>();
    p->statusBar = std::make_shared<platform::testing::ScriptedStatusBar>();
    p->application = std::make_shared<platform::testing::RecordingApplication>();
    p->timers = std::make_shared<platform::testing::ManualTimers>();
    p->mainQueue = std::make_shared<platform::testing::ManualMainQueue>();
    p->clock = std::make_shared<platform::testing::FixedClock>();
    p->screens = std::make_shared<platform::testing::FixedScreens>();
    p->distributedNotifications = std::make_shared<platform::testing::RecordingNotifications>();
    p->workspace = std::make_shared<platform::testing::ScriptedWorkspace>();
    p->userDatabase = std::make_shared<platform::testing::FixedUserDatabase>(dir.makeDir("home"));
    p->windowServer = std::make_shared<platform::testing::ScriptedWindowServer>();
    p->windows = std::make_shared<platform::testing::RecordingWindowFactory>();
    p->pointer = std::make_shared<platform::testing::ScriptedPointerMonitor>();
    p->powerAssertions = std::make_shared<platform::testing::RecordingPowerAssertions>();
    p->folderGrants = std::make_shared<platform::linuxbackend::PathGrants>();
    p->mountedVolumes = std::make_shared<platform::testing::MountPoints>();
    p->locations.applicationsFolder = dir.makeDir("Applications");
    p->locations.systemRoot = dir.makeDir("system");
    // Old instances may still read the old platform while they go.
    platform::resetSharedInstancesForTesting();
    platform::Platform::install(p);
    return p;
}

template <class T, class Base> T& as(const std::shared_ptr<Base>& base) {
    return static_cast<T&>(*base);
}

} // namespace

TestPlatform::TestPlatform()
    : platform(buildPlatform(dir)),
      modal(as<platform::testing::ScriptedModalUI>(platform->modalUI)),
      timers(as<platform::testing::ManualTimers>(platform->timers)),
      queue(as<platform::testing::ManualMainQueue>(platform->mainQueue)),
      clock(as<platform::testing::FixedClock>(platform->clock)),
      app(as<platform::testing::RecordingApplication>(platform->application)),
      statusBar(as<platform::testing::ScriptedStatusBar>(platform->statusBar)),
      workspace(as<platform::testing::ScriptedWorkspace>(platform->workspace)),
      userDatabase(as<platform::testing::FixedUserDatabase>(platform->userDatabase)),
      windowServer(as<platform::testing::ScriptedWindowServer>(platform->windowServer)),
      windows(as<platform::testing::RecordingWindowFactory>(platform->windows)),
      pointer(as<platform::testing::ScriptedPointerMonitor>(platform->pointer)),
      power(as<platform::testing::RecordingPowerAssertions>(platform->powerAssertions)),
      notifications(
          as<platform::testing::RecordingNotifications>(platform->distributedNotifications)),
      screens(as<platform::testing::FixedScreens>(platform->screens)),
      grants(*platform->folderGrants),
      volumes(as<platform::testing::MountPoints>(platform->mountedVolumes)) {}

TestPlatform::~TestPlatform() {
    platform::resetSharedInstancesForTesting();
}

void TestPlatform::relaunch() {
    platform::resetSharedInstancesForTesting();
    platform->defaults = std::make_shared<platform::UserDefaults>(preferencesFile());
    platform::Platform::install(platform);
}

} // namespace testing_support
