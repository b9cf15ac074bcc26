#pragma once

#include "platform/PropertyList.h"

#include <optional>
#include <string_view>

namespace platform::qtbackend {

// Reads the XML form of a property list under the limits of plist::decode, without recursion.
std::optional<PlistValue> decodeXmlPropertyList(std::string_view bytes);

} // namespace platform::qtbackend
