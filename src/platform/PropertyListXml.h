#pragma once

#include "platform/PropertyList.h"

#include <optional>
#include <string_view>

namespace platform::plist {

// The reader of the XML form comes from a backend (Qt's stream reader), installed once at start
// before anything is decoded. Until one is installed, XML input is undecodable.
using XmlReader = std::optional<PlistValue> (*)(std::string_view bytes);
void installXmlReader(XmlReader reader);

} // namespace platform::plist
