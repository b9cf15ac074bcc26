#include "uninstaller/BundleInfo.h"

#include "base/PathText.h"
#include "base/PlainFile.h"
#include "cleanup/DVDiskUtility.h"
#include "formats/DesktopEntry.h"
#include "formats/StringsFile.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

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

// "NAME=value", as env takes a setting (an option or anything else is not one).
bool isSetting(const std::string& argument) {
    const auto equals = argument.find('=');
    if (equals == 0 || equals == std::string::npos)
        return false;
    return std::all_of(argument.begin(), argument.begin() + static_cast<long>(equals),
                       [](unsigned char c) { return std::isalnum(c) || c == '_'; });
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

std::optional<platform::Url> installedProgramItem(const std::string& entryPath,
                                                  const std::string& home) {
    const std::string cleanHome = platform::withoutTrailingSlashes(home);
    if (!usesDesktopEntries() || cleanHome.empty() || cleanHome == "/" ||
        !entryPath.ends_with(".desktop"))
        return std::nullopt;
    const auto entry = platform::DesktopEntry::read(entryPath);
    if (!entry || !entry->isShownApplication())
        return std::nullopt;
    // The program word itself: whatever a launcher (a shell, an interpreter, env with options)
    // is given to run is an argument, and an argument is never the entry's own program. Only
    // "env NAME=value ... program" still starts the program itself, with settings.
    const auto arguments = entry->execArguments();
    if (!arguments || arguments->empty())
        return std::nullopt;
    std::size_t word = 0;
    if (platform::lastPathComponent(arguments->front()) == "env") {
        for (word = 1; word < arguments->size() && isSetting((*arguments)[word]); ++word) {
        }
        if (word >= arguments->size())
            return std::nullopt;
    }
    const auto& layout = platform::Platform::current().locations;
    const auto resolved = platform::resolveExecProgram(layout, (*arguments)[word]);
    if (!resolved || !platform::isInsideFolder(*resolved, cleanHome))
        return std::nullopt;
    const std::string& program = *resolved;
    // Something the entry can start: an executable plain file (a link is taken as itself, and
    // only when what it leads to is one).
    struct stat st;
    if (::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0 ||
        ::access(program.c_str(), X_OK) != 0)
        return std::nullopt;
    // ... in a place programs are installed into. An unpacked application's folder goes with
    // its program.
    std::optional<std::string> item;
    for (const auto& folder : layout.homeProgramFolders(cleanHome)) {
        if (!platform::isInsideFolder(program, folder))
            continue;
        const std::string rest = program.substr(folder.size() + 1);
        const auto slash = rest.find('/');
        item = slash == std::string::npos ? program : folder + "/" + rest.substr(0, slash);
        break;
    }
    const std::string userPrograms = cleanHome + "/.local/bin";
    if (!item && platform::isInsideFolder(program, userPrograms) &&
        program.find('/', userPrograms.size() + 1) == std::string::npos)
        item = program;
    std::string name = platform::lastPathComponent(program);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!item && name.size() > 9 && name.ends_with(".appimage"))
        item = program;
    if (!item || ::lstat(item->c_str(), &st) != 0)
        return std::nullopt;
    return platform::Url::fileURLWithPath(*item, S_ISDIR(st.st_mode));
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
