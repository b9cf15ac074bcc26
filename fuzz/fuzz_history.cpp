// The uninstallation history as stored: records decoded from a data value.
#include "platform/PropertyListXml.h"
#include "platform/qt/QtPropertyListXml.h"
#include "uninstaller/UninstalledApp.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::plist::installXmlReader(&platform::qtbackend::decodeXmlPropertyList);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto root = platform::plist::decode(platform::Bytes(data, data + size));
    if (root && root->asArray())
        for (const auto& element : *root->asArray())
            if (auto app = UninstalledApp::decode(element))
                app->encode();
    return 0;
}
