#pragma once

#include "platform/FolderGrants.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "platform/testing/FixedClock.h"
#include "platform/testing/FixedScreens.h"
#include "platform/testing/FixedUserDatabase.h"
#include "platform/testing/ManualTimers.h"
#include "platform/testing/MountPoints.h"
#include "platform/testing/RecordingApplication.h"
#include "platform/testing/RecordingNotifications.h"
#include "platform/testing/RecordingPowerAssertions.h"
#include "platform/testing/RecordingWindow.h"
#include "platform/testing/ScriptedModalUI.h"
#include "platform/testing/ScriptedPointerMonitor.h"
#include "platform/testing/ScriptedStatusBar.h"
#include "platform/testing/ScriptedWindowServer.h"
#include "platform/testing/ScriptedWorkspace.h"
#include "support/TempDir.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// Scripted backends that tests name through this namespace.
using platform::testing::FixedScreens;
using platform::testing::MountPoints;
using platform::testing::RecordingNotifications;

// A whole platform for one test, installed on construction:
// - the preferences store is a real UserDefaults on <dir>/config/com.drevalo.Tolvane.plist;
// - alerts and panels, timers, the main queue, the clock, the application object, the tray,
//   the workspace, the user database, the window server, the window factory, the pointer, the
//   power assertions, the notifications, the screens and the mount points are the scripted ones
//   of platform/testing, reachable through the references below;
// - the screen is 1280x800; the applications folder is <dir>/Applications and the system root
//   <dir>/system (both created, empty); the user's home is <dir>/home (created).
// Every process-wide instance (settings, catalogue, dialog, ...) is reset first, so shared()
// creates fresh ones that read this platform's store, and reset again when the test ends.
// A slot a test wants missing gets the do-nothing backend of platform/null/NullBackends.h.
//
//     auto t = testing_support::makeTestPlatform();
//     t.modal.answerNext({1000, true});
//     AppDelegate delegate;
//     delegate.applicationDidFinishLaunching();
//     EXPECT_TRUE(t.platform->defaults->boolForKey("StartMessageAlertSuppression"));
struct TestPlatform {
    TestPlatform();
    ~TestPlatform();
    TestPlatform(const TestPlatform&) = delete;
    TestPlatform& operator=(const TestPlatform&) = delete;

    // A later start of the program: drops the process-wide instances and opens the same
    // preferences file afresh. The scripted backends and their records stay.
    void relaunch();

    std::string preferencesFile() const { return dir / "config/com.drevalo.Tolvane.plist"; }

    TempDir dir;
    std::shared_ptr<platform::Platform> platform;
    platform::testing::ScriptedModalUI& modal;
    platform::testing::ManualTimers& timers;
    platform::testing::ManualMainQueue& queue;
    platform::testing::FixedClock& clock;
    platform::testing::RecordingApplication& app;
    platform::testing::ScriptedStatusBar& statusBar;
    platform::testing::ScriptedWorkspace& workspace;
    platform::testing::FixedUserDatabase& userDatabase;
    platform::testing::ScriptedWindowServer& windowServer;
    platform::testing::RecordingWindowFactory& windows;
    platform::testing::ScriptedPointerMonitor& pointer;
    platform::testing::RecordingPowerAssertions& power;
    platform::testing::RecordingNotifications& notifications;
    platform::testing::FixedScreens& screens;
    platform::FolderGrants& grants;
    platform::testing::MountPoints& volumes;
    // The folders above, as absolute paths.
    const std::string home = dir / "home";
    const std::string applications = dir / "Applications";
    const std::string systemRoot = dir / "system";
};

// Builds and installs a fresh TestPlatform (guaranteed copy elision: `auto t = make...()`).
inline TestPlatform makeTestPlatform() {
    return TestPlatform();
}

} // namespace testing_support
