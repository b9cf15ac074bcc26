#include "effects/EffectSupport.h"

#include "platform/Platform.h"
#include "platform/Screens.h"
#include "platform/UserDefaults.h"
#include "settings/DVColor.h"

#include <array>

namespace effects {

namespace {
platform::UserDefaults* store() {
    return platform::Platform::isInstalled() ? platform::Platform::current().defaults.get()
                                             : nullptr;
}
} // namespace

bool storedBool(const std::string& key) {
    auto* defaults = store();
    return defaults && defaults->boolForKey(key);
}

void storeBool(bool value, const std::string& key) {
    if (auto* defaults = store())
        defaults->setBool(value, key);
}

void storeString(const std::string& value, const std::string& key) {
    if (auto* defaults = store())
        defaults->setObject(platform::PlistValue(value), key);
}

std::optional<platform::Size> mainDisplaySize() {
    if (!platform::Platform::isInstalled())
        return std::nullopt;
    auto& screens = platform::Platform::current().screens;
    if (!screens)
        return std::nullopt;
    auto bounds = screens->mainDisplayBounds();
    if (!bounds)
        return std::nullopt;
    return bounds->size;
}

namespace {
constexpr unsigned borderless = 0;
constexpr int buffered = 2;

platform::WindowFactory* windowFactory() {
    if (!platform::Platform::isInstalled())
        return nullptr;
    auto& factory = platform::Platform::current().windows;
    return factory && factory->isAvailable() ? factory.get() : nullptr;
}
} // namespace

std::unique_ptr<platform::Window> makeOverlayWindow(platform::Size size, bool defer) {
    auto* factory = windowFactory();
    return factory
               ? factory->createWindow(platform::Rect{{0, 0}, size}, borderless, buffered, defer)
               : nullptr;
}

std::unique_ptr<platform::Window> makeTintWindow(platform::Size size, bool defer) {
    auto* factory = windowFactory();
    return factory ? factory->createTintWindow(platform::Rect{{0, 0}, size}, borderless, buffered,
                                               defer)
                   : nullptr;
}

bool isCatalogueColorTitle(const std::string& title) {
    static constexpr std::array<const char*, 7> names{"Black Color",  "Red Color",   "Orange Color",
                                                      "Yellow Color", "Green Color", "Blue Color",
                                                      "White Color"};
    for (const char* name : names)
        if (title == name)
            return true;
    return false;
}

platform::Color featureColor(const std::string& title, const platform::Color& custom, double alpha,
                             const platform::Color& fallback) {
    if (isCatalogueColorTitle(title))
        return DVColor::shared().colorNamed(title).withAlphaComponent(alpha);
    if (title == "Custom Color")
        return custom.withAlphaComponent(alpha);
    return fallback;
}

} // namespace effects
