#pragma once

#include "base/Url.h"
#include "formats/PropertyList.h"
#include "uninstaller/AppRelatedData.h"

#include <memory>
#include <optional>
#include <vector>

// One uninstallation: the application bundle and the items found for it, bundle first.
// Shared between the window that fills it, the history, and a window showing it again.
class UninstalledApp {
public:
    // The URL of the application bundle; records are matched by its path.
    std::optional<platform::Url> appName;
    std::vector<std::shared_ptr<AppRelatedData>> appRelatedData;

    // {"appName": URL (left out when absent), "appRelatedData": [item, ...]}
    platform::PlistValue encode() const;
    // Null when "appRelatedData" is missing or any part is malformed.
    static std::shared_ptr<UninstalledApp> decode(const platform::PlistValue& value);
};
