#include "settings/DVColor.h"

#include "base/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "settings/StoreAccess.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

struct NamedColor {
    const char* name;
    int red, green, blue;
};

constexpr std::array<NamedColor, 7> kCatalogue{{
    {"Black Color", 0, 0, 0},
    {"Red Color", 239, 54, 58},
    {"Orange Color", 252, 107, 10},
    {"Yellow Color", 234, 177, 18},
    {"Green Color", 32, 152, 68},
    {"Blue Color", 37, 121, 204},
    {"White Color", 255, 255, 255},
}};

// Marks the dictionary as a colour, so other data under the key is not taken for one.
constexpr const char* kClassKey = "class";
constexpr const char* kClassName = "Color";

double storableComponent(double value) {
    if (std::isnan(value))
        return 0;
    return std::clamp(value, 0.0, 1.0);
}

std::optional<double> componentOf(const platform::PlistValue& archive, const char* key) {
    const platform::PlistValue* member = archive.find(key);
    if (!member || !member->asReal())
        return std::nullopt;
    double value = *member->asReal();
    if (!(value >= 0.0 && value <= 1.0))
        return std::nullopt;
    return value;
}

} // namespace

DVColor& DVColor::shared() {
    return platform::SharedInstance<DVColor>::get();
}

namespace {
const NamedColor* entryNamed(const std::string& name) {
    for (const NamedColor& entry : kCatalogue)
        if (name == entry.name)
            return &entry;
    return nullptr;
}
} // namespace

platform::Color DVColor::colorNamed(const std::string& name) const {
    const NamedColor* entry = entryNamed(name);
    if (!entry)
        return platform::Color::black();
    return platform::Color{entry->red / 255.0, entry->green / 255.0, entry->blue / 255.0, 1.0};
}

bool DVColor::isCatalogueColor(const std::string& name) const {
    return entryNamed(name) != nullptr;
}

platform::Bytes archiveColor(const platform::Color& color) {
    platform::PlistDictionary archive{
        {kClassKey, platform::PlistValue(kClassName)},
        {"red", platform::PlistValue(storableComponent(color.red))},
        {"green", platform::PlistValue(storableComponent(color.green))},
        {"blue", platform::PlistValue(storableComponent(color.blue))},
        {"alpha", platform::PlistValue(storableComponent(color.alpha))},
    };
    return platform::plist::encodeBinary(platform::PlistValue(std::move(archive)))
        .value_or(platform::Bytes{});
}

std::optional<platform::Color> unarchiveColor(const platform::Bytes& data) {
    std::optional<platform::PlistValue> archive = platform::plist::decode(data);
    if (!archive || !archive->asDictionary())
        return std::nullopt;
    const platform::PlistValue* marker = archive->find(kClassKey);
    if (!marker || !marker->asString() || *marker->asString() != kClassName)
        return std::nullopt;
    auto red = componentOf(*archive, "red");
    auto green = componentOf(*archive, "green");
    auto blue = componentOf(*archive, "blue");
    auto alpha = componentOf(*archive, "alpha");
    if (!red || !green || !blue || !alpha)
        return std::nullopt;
    return platform::Color{*red, *green, *blue, *alpha};
}

std::optional<platform::Color> colorForKey(const std::string& key) {
    const platform::UserDefaults& defaults = settings::store();
    std::optional<platform::Bytes> data = defaults.dataForKey(key);
    if (!data)
        return std::nullopt;
    return unarchiveColor(*data);
}
