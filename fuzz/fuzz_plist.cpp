// The property-list decode, both forms: decoded values must encode again.
#include "formats/PropertyList.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto value = platform::plist::decode(platform::Bytes(data, data + size));
    if (value && !platform::plist::encodeBinary(*value))
        std::abort();
    return 0;
}
