// The .strings reader (text, XML and binary forms).
#include "platform/PropertyListXml.h"
#include "platform/qt/QtPropertyListXml.h"
#include "uninstaller/StringsFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::plist::installXmlReader(&platform::qtbackend::decodeXmlPropertyList);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    parseStringsFile(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
