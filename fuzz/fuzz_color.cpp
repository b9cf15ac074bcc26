// An archived colour read back from a stored data value.
#include "settings/DVColor.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    unarchiveColor(platform::Bytes(data, data + size));
    return 0;
}
