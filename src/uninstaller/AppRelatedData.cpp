#include "uninstaller/AppRelatedData.h"

namespace urlcoding {

platform::PlistValue encode(const platform::Url& url) {
    return platform::PlistValue(platform::PlistDictionary{{"relative", url.absoluteString()}});
}

std::optional<platform::Url> decode(const platform::PlistValue& value) {
    const platform::PlistValue* relative = value.find("relative");
    if (!relative || !relative->asString())
        return std::nullopt;
    // Only absolute file URLs are ever written; one resting on a base is not ours.
    if (value.find("base"))
        return std::nullopt;
    return platform::Url::fromString(*relative->asString());
}

} // namespace urlcoding

platform::PlistValue AppRelatedData::encode() const {
    platform::PlistDictionary dictionary{{"fileSize", fileSize}, {"isSelected", isSelected}};
    if (filePath)
        dictionary.emplace("filePath", urlcoding::encode(*filePath));
    return platform::PlistValue(std::move(dictionary));
}

std::shared_ptr<AppRelatedData> AppRelatedData::decode(const platform::PlistValue& value) {
    if (!value.asDictionary())
        return nullptr;
    const platform::PlistValue* size = value.find("fileSize");
    const platform::PlistValue* selected = value.find("isSelected");
    if (!size || !size->asUInt() || !selected || !selected->asBool())
        return nullptr;
    auto item = std::make_shared<AppRelatedData>();
    item->fileSize = *size->asUInt();
    item->isSelected = *selected->asBool();
    if (const platform::PlistValue* path = value.find("filePath")) {
        item->filePath = urlcoding::decode(*path);
        if (!item->filePath)
            return nullptr;
    }
    return item;
}
