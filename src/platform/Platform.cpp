#include "platform/Platform.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
std::shared_ptr<Platform>& installed() {
    static std::shared_ptr<Platform> platform;
    return platform;
}
} // namespace

Platform& Platform::current() {
    auto& platform = installed();
    if (!platform) {
        std::fputs("tolvane: no platform installed\n", stderr);
        std::abort();
    }
    return *platform;
}

void Platform::install(std::shared_ptr<Platform> platform) {
    installed() = std::move(platform);
}

bool Platform::isInstalled() {
    return installed() != nullptr;
}

} // namespace platform
