#include "platform/linux/AppBundle.h"

#include "formats/PropertyList.h"

#include <sys/stat.h>

namespace platform::linuxbackend {

namespace {

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::string> stringFor(const PlistValue& plist, const char* key) {
    const PlistValue* value = plist.find(key);
    const std::string* text = value ? value->asString() : nullptr;
    if (!text || text->empty())
        return std::nullopt;
    return *text;
}

} // namespace

std::optional<BundleInfo> BundleFinder::bundleContaining(const std::string& executablePath) {
    if (executablePath.empty() || executablePath[0] != '/')
        return std::nullopt;
    // Walk the folders from the innermost outwards; the executable's own name is not a folder.
    std::size_t end = executablePath.rfind('/');
    while (end != std::string::npos && end > 0) {
        const std::string folder = executablePath.substr(0, end);
        const std::size_t start = folder.rfind('/');
        const std::string component = folder.substr(start + 1);
        if (component.size() > 4 && component.ends_with(".app")) {
            if (auto known = read_.find(folder); known != read_.end())
                return known->second;
            const std::string infoPath = folder + "/Contents/Info.plist";
            if (isRegularFile(infoPath)) {
                BundleInfo info{folder, std::nullopt, std::nullopt};
                if (const auto plist = plist::readFile(infoPath)) {
                    info.identifier = stringFor(*plist, "CFBundleIdentifier");
                    info.name = stringFor(*plist, "CFBundleName");
                }
                read_.emplace(folder, info);
                return info;
            }
        }
        end = start;
    }
    return std::nullopt;
}

} // namespace platform::linuxbackend
