#include "effects/EffectSupport.h"

#include "platform/Platform.h"
#include "platform/Screens.h"
#include "platform/UserDefaults.h"
#include "settings/DVColor.h"
#include "settings/StoreAccess.h"

namespace effects {

bool storedBool(const std::string& key) {
    return settings::store().boolForKey(key);
}

void storeBool(bool value, const std::string& key) {
    settings::store().setBool(value, key);
}

void storeString(const std::string& value, const std::string& key) {
    settings::store().setObject(platform::PlistValue(value), key);
}

std::optional<platform::Size> mainDisplaySize() {
    auto bounds = platform::Platform::current().screens->mainDisplayBounds();
    if (!bounds)
        return std::nullopt;
    return bounds->size;
}

std::unique_ptr<platform::Window> makeOverlayWindow(platform::Size size, bool defer) {
    auto& factory = platform::Platform::current().windows;
    if (!factory->isAvailable())
        return nullptr;
    constexpr unsigned borderless = 0;
    constexpr int buffered = 2;
    return factory->createWindow(platform::Rect{{0, 0}, size}, borderless, buffered, defer);
}

platform::Color featureColor(const std::string& title, const platform::Color& custom, double alpha,
                             const platform::Color& fallback) {
    if (DVColor::shared().isCatalogueColor(title))
        return DVColor::shared().colorNamed(title).withAlphaComponent(alpha);
    if (title == "Custom Color")
        return custom.withAlphaComponent(alpha);
    return fallback;
}

} // namespace effects
