#pragma once

#include "app/AppDelegate.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "platform/testing/RecordingWindow.h"
#include "platform/testing/ScriptedPointerMonitor.h"
#include "platform/testing/ScriptedWindowServer.h"
#include "platform/testing/ScriptedWorkspace.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace effects_tests {

using platform::testing::RecordingWindowFactory;
using platform::testing::ScriptedPointerMonitor;
using platform::testing::ScriptedWindowServer;
using platform::testing::ScriptedWorkspace;
using platform::testing::WindowRecord;

// A fresh test platform (1280 x 800 display, scripted window server, workspace and pointer,
// recording windows); the delegate is made on first use, after the test has seeded the store.
class EffectsTest : public ::testing::Test {
protected:
    EffectsTest() : tp(testing_support::makeTestPlatform()) {}

    AppDelegate& app() {
        if (!delegate)
            delegate = std::make_unique<AppDelegate>();
        return *delegate;
    }
    platform::UserDefaults& store() { return *tp.platform->defaults; }

    // The submenu of one feature, built on its own with the flag given.
    platform::Menu& build(void (AppDelegate::*builder)(bool), bool startup = false) {
        app().mainMenu = std::make_shared<platform::Menu>();
        (app().*builder)(startup);
        return *app().mainMenu->itemAtIndex(0).submenu;
    }
    const platform::MenuItem& heading() const { return delegate->mainMenu->itemAtIndex(0); }

    // Chooses the row of that title in the freshly built submenu, through the action dispatch.
    void choose(void (AppDelegate::*builder)(bool), const std::string& title) {
        auto& submenu = build(builder);
        auto* row = submenu.itemWithTitle(title);
        ASSERT_NE(row, nullptr) << title;
        ASSERT_TRUE(app().performAction(*row)) << title;
    }

    const WindowRecord& onlyWindow() const {
        EXPECT_EQ(windows->windows.size(), 1u);
        return *windows->windows.at(0);
    }

    testing_support::TestPlatform tp;
    ScriptedWindowServer* server = &tp.windowServer;
    RecordingWindowFactory* windows = &tp.windows;
    ScriptedPointerMonitor* pointer = &tp.pointer;
    ScriptedWorkspace* workspace = &tp.workspace;
    std::unique_ptr<AppDelegate> delegate;
};

inline platform::RunningApplication application(pid_t pid, platform::ActivationPolicy policy) {
    platform::RunningApplication app;
    app.processIdentifier = pid;
    app.activationPolicy = policy;
    return app;
}

} // namespace effects_tests
