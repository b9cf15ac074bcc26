#include "effects/ColorPane.h"

#include "effects/EffectSupport.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "settings/DVColor.h"

namespace effects {

platform::Color colorPaneSeed(const std::string& choice, const platform::Color& custom) {
    if (choice == "Custom Color")
        return custom;
    return DVColor::shared().colorNamed(choice).withAlphaComponent(1.0);
}

void storeCustomColorChoice(const platform::Color& color, const std::string& choiceKey,
                            const std::string& colorKey) {
    storeString("Custom Color", choiceKey);
    platform::Platform::current().defaults->setObject(platform::PlistValue(archiveColor(color)),
                                                      colorKey);
}

} // namespace effects
