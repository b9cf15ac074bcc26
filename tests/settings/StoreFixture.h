#pragma once

#include "base/SharedInstance.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <memory>

// The test platform, seen from its preferences store; relaunch() starts a new store on the same
// file and drops the process-wide settings, as a restart of the program would.
class StoreFixture : public ::testing::Test {
protected:
    platform::UserDefaults& relaunch() {
        t.relaunch();
        defaults = t.platform->defaults;
        return *defaults;
    }

    testing_support::TestPlatform t;
    std::shared_ptr<platform::UserDefaults> defaults = t.platform->defaults;
};
