// The uninstallation history as stored: records decoded from a data value.
#include "uninstaller/UninstalledApp.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto root = platform::plist::decode(platform::Bytes(data, data + size));
    if (root && root->asArray())
        for (const auto& element : *root->asArray())
            if (auto app = UninstalledApp::decode(element))
                app->encode();
    return 0;
}
