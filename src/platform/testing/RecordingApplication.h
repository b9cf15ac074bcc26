#pragma once

#include "platform/Application.h"

#include <vector>

namespace platform::testing {

// Records what the program asks of the application object.
class RecordingApplication : public Application {
public:
    void setActivationPolicy(ActivationPolicy p) override {
        policy = p;
        policyChanges.push_back(p);
    }
    ActivationPolicy activationPolicy() const override { return policy; }
    void activateIgnoringOtherApps(bool) override { ++activationCount; }
    void terminate() override { terminated = true; }
    void relaunch() override { ++relaunchCount; }

    // A menu-bar-only program starts as an accessory.
    ActivationPolicy policy = ActivationPolicy::Accessory;
    std::vector<ActivationPolicy> policyChanges;
    int activationCount = 0;
    bool terminated = false;
    int relaunchCount = 0;
};

} // namespace platform::testing
