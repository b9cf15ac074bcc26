// An archived colour read back from a stored data value.
#include "platform/PropertyListXml.h"
#include "platform/qt/QtPropertyListXml.h"
#include "settings/DVColor.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::plist::installXmlReader(&platform::qtbackend::decodeXmlPropertyList);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    unarchiveColor(platform::Bytes(data, data + size));
    return 0;
}
