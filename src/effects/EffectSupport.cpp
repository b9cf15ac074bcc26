#include "effects/EffectSupport.h"

#include "platform/Platform.h"
#include "platform/Screens.h"
#include "platform/UserDefaults.h"
#include "settings/DVColor.h"
#include "settings/StoreAccess.h"

namespace effects {

std::optional<platform::Size> mainDisplaySize() {
    auto bounds = platform::Platform::current().screens->mainDisplayBounds();
    if (!bounds)
        return std::nullopt;
    return bounds->size;
}

namespace {
constexpr unsigned borderless = 0;
constexpr int buffered = 2;
} // namespace

std::unique_ptr<platform::Window> makeOverlayWindow(platform::Size size, bool defer) {
    auto& factory = platform::Platform::current().windows;
    if (!factory->isAvailable())
        return nullptr;
    return factory->createWindow(platform::Rect{{0, 0}, size}, borderless, buffered, defer);
}

std::unique_ptr<platform::Window> makeTintWindow(platform::Size size, bool defer) {
    auto& factory = platform::Platform::current().windows;
    if (!factory->isAvailable())
        return nullptr;
    return factory->createTintWindow(platform::Rect{{0, 0}, size}, borderless, buffered, defer);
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
