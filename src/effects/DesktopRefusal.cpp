#include "effects/DesktopRefusal.h"

#include "platform/Platform.h"
#include "settings/StoreAccess.h"
#include "ui/DVDialog.h"

namespace effects {

std::string desktopLack(platform::DesktopTool tool) {
    return platform::Platform::current().limits->lackFor(tool);
}

bool refuseWhereImpossible(platform::DesktopTool tool, const std::string& toolName) {
    const std::string lack = desktopLack(tool);
    if (lack.empty())
        return false;
    DVDialog::shared().showAlert("", "OK", toolName + " Cannot Work on This Desktop",
                                 toolName + " needs " + lack + ". " + toolName + " stays off.");
    return true;
}

void keepOffWhereImpossible(bool& enabled, platform::DesktopTool tool, const std::string& key) {
    // A stored on that the tool does not restart from is cleared as well.
    if ((!enabled && !settings::storedBool(key)) || desktopLack(tool).empty())
        return;
    enabled = false;
    settings::storeBool(false, key);
}

} // namespace effects
