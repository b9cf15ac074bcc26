#include "app/OpenWindows.h"

#include "platform/Application.h"
#include "platform/Platform.h"

OpenWindows& OpenWindows::shared() {
    static OpenWindows windows;
    return windows;
}

OpenWindows::Membership::Membership() {
    shared().join();
}

OpenWindows::Membership::~Membership() {
    shared().leave();
}

void OpenWindows::join() {
    auto& application = platform::Platform::current().application;
    if (count_++ == 0)
        application->setActivationPolicy(platform::ActivationPolicy::Regular);
    application->activateIgnoringOtherApps(true);
}

void OpenWindows::leave() {
    if (count_ == 0 || --count_ > 0)
        return;
    auto& application = platform::Platform::current().application;
    application->setActivationPolicy(platform::ActivationPolicy::Accessory);
    application->activateIgnoringOtherApps(true);
}
