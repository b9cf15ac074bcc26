#include "uninstaller/AppRelatedData.h"

#include <vector>

namespace urlcoding {

platform::PlistValue encode(const platform::Url& url) {
    return platform::PlistValue(platform::PlistDictionary{{"relative", url.absoluteString()}});
}

std::optional<platform::Url> decode(const platform::PlistValue& value) {
    // A URL relative to a base carries the base as a URL of the same form: resolve from the
    // innermost base outwards.
    std::vector<const std::string*> references;
    for (const platform::PlistValue* url = &value; url; url = url->find("base")) {
        const platform::PlistValue* relative = url->find("relative");
        if (!relative || !relative->asString())
            return std::nullopt;
        references.push_back(relative->asString());
    }
    std::optional<platform::Url> resolved = platform::Url::fromString(*references.back());
    for (auto it = references.rbegin() + 1; resolved && it != references.rend(); ++it)
        resolved = platform::Url::fromString(**it, *resolved);
    return resolved;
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
