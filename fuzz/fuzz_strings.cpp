// The .strings reader (text, XML and binary forms).
#include "formats/StringsFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    parseStringsFile(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
