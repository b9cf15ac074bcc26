#include "uninstaller/BundleInfo.h"

#include "base/PlainFile.h"
#include "cleanup/DVDiskUtility.h"
#include "formats/StringsFile.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace bundleinfo {

namespace {

// Information files are small; anything larger (or a device, a pipe) is not one.
constexpr off_t kMaxInfoFileSize = 16 * 1024 * 1024;

bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> readWholeFile(const std::string& path) {
    return platform::readPlainFile(path, static_cast<std::size_t>(kMaxInfoFileSize));
}

void addLanguage(const std::string& value, std::vector<std::string>& out) {
    std::string language = value.substr(0, value.find_first_of(".@"));
    if (language.empty() || language == "C" || language == "POSIX")
        return;
    std::vector<std::string> forms{language};
    auto underscore = language.find('_');
    if (underscore != std::string::npos) {
        std::string dashed = language;
        dashed[underscore] = '-';
        forms.push_back(dashed);
        forms.push_back(language.substr(0, underscore));
    }
    for (auto& form : forms)
        if (std::find(out.begin(), out.end(), form) == out.end())
            out.push_back(form);
}

} // namespace

bool canOpenBundle(const std::string& bundlePath) {
    return !bundlePath.empty() && isFolder(bundlePath);
}

std::optional<platform::PlistValue> infoDictionary(const std::string& bundlePath) {
    if (bundlePath.empty())
        return std::nullopt;
    auto contents = readWholeFile(bundlePath + "/Contents/Info.plist");
    if (!contents)
        return std::nullopt;
    auto value = platform::plist::decode(*contents);
    if (!value || !value->asDictionary())
        return std::nullopt;
    return value;
}

std::optional<std::string> infoString(const std::string& bundlePath, const std::string& key) {
    auto info = infoDictionary(bundlePath);
    if (!info)
        return std::nullopt;
    const platform::PlistValue* value = info->find(key);
    if (!value || !value->asString())
        return std::nullopt;
    return *value->asString();
}

std::vector<std::string> preferredLocalizations() {
    std::vector<std::string> out;
    if (const char* list = std::getenv("LANGUAGE")) {
        std::string all = list;
        std::size_t start = 0;
        while (start <= all.size()) {
            auto end = all.find(':', start);
            if (end == std::string::npos)
                end = all.size();
            addLanguage(all.substr(start, end - start), out);
            start = end + 1;
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            addLanguage(value, out);
            break;
        }
    }
    for (const char* fallback : {"en", "English", "Base"})
        if (std::find(out.begin(), out.end(), fallback) == out.end())
            out.emplace_back(fallback);
    return out;
}

platform::PlistDictionary localizedInfoDictionary(const std::string& bundlePath) {
    platform::PlistDictionary merged;
    if (!canOpenBundle(bundlePath))
        return merged;
    if (auto info = infoDictionary(bundlePath))
        merged = *info->asDictionary();
    // The first of the user's languages that the bundle has is the one it is shown in.
    const std::string resources = bundlePath + "/Contents/Resources/";
    for (const auto& language : preferredLocalizations()) {
        const std::string folder = resources + language + ".lproj";
        if (!isFolder(folder))
            continue;
        if (auto contents = readWholeFile(folder + "/InfoPlist.strings"))
            if (auto pairs = parseStringsFile(*contents))
                for (auto& [key, value] : *pairs)
                    merged.insert_or_assign(key, platform::PlistValue(value));
        break;
    }
    return merged;
}

bool usesDesktopEntries() {
    return platform::Platform::current().locations.applicationFormat ==
           platform::ApplicationFormat::DesktopEntries;
}

std::optional<platform::ApplicationDescription> desktopApplication(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    return platform::describeDesktopApplication(platform::Platform::current().locations, path,
                                                DVDiskUtility::shared().homeRelativePath(""));
}

} // namespace bundleinfo

namespace {

// One value of the desktop application at the path.
std::optional<std::string>
desktopValue(const std::string& path,
             std::optional<std::string> platform::ApplicationDescription::*field) {
    auto description = bundleinfo::desktopApplication(path);
    if (!description)
        return std::nullopt;
    return (*description).*field;
}

} // namespace

// ---- The bundle readers of the file toolbox

std::optional<std::string>
DVDiskUtility::bundleIdentifierForApplication(const std::string& nameOrPath) const {
    if (bundleinfo::usesDesktopEntries()) {
        auto path = platform::Platform::current().workspace->fullPathForApplication(nameOrPath);
        return path ? desktopValue(*path, &platform::ApplicationDescription::identifier)
                    : std::nullopt;
    }
    auto path = platform::Platform::current().workspace->fullPathForApplication(nameOrPath);
    // A path where no bundle opens has no identifier.
    if (!path || !bundleinfo::canOpenBundle(*path))
        return std::nullopt;
    auto identifier = bundleinfo::infoString(*path, "CFBundleIdentifier");
    // An empty identifier names nothing; treating it as one would relate every file to the app.
    if (identifier && identifier->empty())
        return std::nullopt;
    return identifier;
}

std::optional<std::string>
DVDiskUtility::infoPlistDisplayName(const std::string& bundlePath) const {
    if (bundleinfo::usesDesktopEntries())
        return desktopValue(bundlePath, &platform::ApplicationDescription::displayName);
    return bundleinfo::infoString(bundlePath, "CFBundleDisplayName");
}

std::optional<std::string> DVDiskUtility::infoPlistBundleName(const std::string& bundlePath) const {
    if (bundleinfo::usesDesktopEntries())
        return desktopValue(bundlePath, &platform::ApplicationDescription::bundleName);
    return bundleinfo::infoString(bundlePath, "CFBundleName");
}

std::optional<std::string> DVDiskUtility::infoPlistExecutable(const std::string& bundlePath) const {
    if (bundleinfo::usesDesktopEntries())
        return desktopValue(bundlePath, &platform::ApplicationDescription::executableName);
    return bundleinfo::infoString(bundlePath, "CFBundleExecutable");
}

std::optional<std::string>
DVDiskUtility::localizedDisplayName(const std::string& bundlePath) const {
    if (bundleinfo::usesDesktopEntries())
        return desktopValue(bundlePath, &platform::ApplicationDescription::displayName);
    auto info = bundleinfo::localizedInfoDictionary(bundlePath);
    auto it = info.find("CFBundleDisplayName");
    if (it == info.end() || !it->second.asString())
        return std::nullopt;
    return *it->second.asString();
}

std::string DVDiskUtility::applicationDisplayName(const platform::Url& bundle) const {
    auto name = localizedDisplayName(bundle.path());
    // An empty name would make an empty menu row.
    if (name && !name->empty())
        return *name;
    return bundle.deletingPathExtension();
}
