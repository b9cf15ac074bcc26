#pragma once

#include "base/Url.h"
#include "formats/PropertyList.h"

#include <cstdint>
#include <memory>
#include <optional>

// One file or folder found for an application, shared between the window that fills it and the
// history that keeps it.
class AppRelatedData {
public:
    std::optional<platform::Url> filePath;
    std::uint64_t fileSize = 0;
    bool isSelected = false;

    // {"filePath": URL (left out when absent), "fileSize": integer, "isSelected": boolean}
    platform::PlistValue encode() const;
    // Null when "fileSize" or "isSelected" is missing or any value has the wrong type.
    static std::shared_ptr<AppRelatedData> decode(const platform::PlistValue& value);
};

// The keyed form of a file URL: {"relative": "file:///..."}.
namespace urlcoding {
platform::PlistValue encode(const platform::Url& url);
std::optional<platform::Url> decode(const platform::PlistValue& value);
} // namespace urlcoding
