#pragma once

#include "formats/PropertyList.h"

#include <optional>
#include <string_view>

namespace platform::plist {

// Reads the XML form of a property list under the limits of decode, without recursion (Qt's
// stream reader tokenizes; nothing else of Qt is reached).
std::optional<PlistValue> decodeXml(std::string_view bytes);

} // namespace platform::plist
