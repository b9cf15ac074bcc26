#include "uninstaller/UninstalledApp.h"

platform::PlistValue UninstalledApp::encode() const {
    platform::PlistArray items;
    items.reserve(appRelatedData.size());
    for (const auto& item : appRelatedData)
        items.push_back(item ? item->encode() : AppRelatedData().encode());
    platform::PlistDictionary dictionary{{"appRelatedData", std::move(items)}};
    if (appName)
        dictionary.emplace("appName", urlcoding::encode(*appName));
    return platform::PlistValue(std::move(dictionary));
}

std::shared_ptr<UninstalledApp> UninstalledApp::decode(const platform::PlistValue& value) {
    if (!value.asDictionary())
        return nullptr;
    const platform::PlistValue* items = value.find("appRelatedData");
    if (!items || !items->asArray())
        return nullptr;
    auto app = std::make_shared<UninstalledApp>();
    if (const platform::PlistValue* name = value.find("appName")) {
        app->appName = urlcoding::decode(*name);
        if (!app->appName)
            return nullptr;
    }
    for (const auto& element : *items->asArray()) {
        auto item = AppRelatedData::decode(element);
        if (!item)
            return nullptr;
        app->appRelatedData.push_back(std::move(item));
    }
    return app;
}
