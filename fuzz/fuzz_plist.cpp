// The property-list decode, both forms: decoded values must encode again.
#include "platform/PropertyList.h"
#include "platform/PropertyListXml.h"
#include "platform/qt/QtPropertyListXml.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::plist::installXmlReader(&platform::qtbackend::decodeXmlPropertyList);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto value = platform::plist::decode(platform::Bytes(data, data + size));
    if (value && !platform::plist::encodeBinary(*value))
        std::abort();
    return 0;
}
