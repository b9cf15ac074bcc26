#pragma once

#include "platform/Platform.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

// A platform whose preferences store lives in a temporary folder; relaunch() starts a new store
// on the same file and drops the process-wide settings, as a restart of the program would.
class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override { relaunch(); }
    void TearDown() override {
        platform::resetSharedInstancesForTesting();
        platform::Platform::install(nullptr);
    }

    platform::UserDefaults& relaunch() {
        platform::resetSharedInstancesForTesting();
        auto installed = std::make_shared<platform::Platform>();
        defaults = std::make_shared<platform::UserDefaults>(path);
        installed->defaults = defaults;
        platform::Platform::install(installed);
        return *defaults;
    }

    testing_support::TempDir dir;
    std::string path = dir / "config/com.drevalo.Tolvane.plist";
    std::shared_ptr<platform::UserDefaults> defaults;
};
