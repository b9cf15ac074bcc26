#include "support/FreedesktopRoot.h"

#include "platform/testing/FixedUserDatabase.h"

#include <utility>

namespace testing_support {

std::string desktopEntryText(const std::string& keys, const std::string& type) {
    return "[Desktop Entry]\nType=" + type + "\n" + keys;
}

std::string writeDesktopEntry(const TempDir& dir, const std::string& relative,
                              const std::string& keys, const std::string& type) {
    return dir.writeFile(relative, desktopEntryText(keys, type));
}

platform::SystemLayout freedesktopLayout(const std::string& root,
                                         std::map<std::string, std::string> environment) {
    platform::SystemLayout layout = platform::SystemLayout::freedesktop(std::move(environment));
    layout.systemRoot = root + "/system";
    return layout;
}

std::shared_ptr<platform::Platform>
installFreedesktopRoot(const std::string& root, std::map<std::string, std::string> environment) {
    auto installed = std::make_shared<platform::Platform>();
    installed->locations = freedesktopLayout(root, std::move(environment));
    installed->userDatabase =
        std::make_shared<platform::testing::FixedUserDatabase>(root + "/home");
    platform::Platform::install(installed);
    return installed;
}

} // namespace testing_support
