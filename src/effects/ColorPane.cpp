#include "effects/ColorPane.h"

#include "effects/EffectSupport.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "settings/DVColor.h"
#include "settings/StoreAccess.h"

#include <optional>

namespace effects {

platform::Color colorPaneSeed(const std::string& choice, const platform::Color& custom) {
    if (choice == "Custom Color")
        return custom;
    return DVColor::shared().colorNamed(choice).withAlphaComponent(1.0);
}

void storeCustomColorChoice(const platform::Color& color, const std::string& choiceKey,
                            const std::string& colorKey) {
    auto& defaults = *platform::Platform::current().defaults;
    // A drag in the picker sends a change at every step: a choice already stored is not
    // written again, so each step costs one write of the file, not two.
    if (defaults.stringForKey(choiceKey) != std::optional<std::string>("Custom Color"))
        settings::storeString("Custom Color", choiceKey);
    defaults.setObject(platform::PlistValue(archiveColor(color)), colorKey);
}

} // namespace effects
