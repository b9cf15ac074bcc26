#include "layout/ApplicationDescription.h"

#include "base/PathText.h"
#include "base/PlainFile.h"
#include "formats/DesktopEntry.h"
#include "formats/StringsFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Information files are small; anything larger (or a device, a pipe) is not one.
constexpr std::size_t kMaxInfoFileSize = 16 * 1024 * 1024;

bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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

std::optional<std::string> textOf(const PlistDictionary& info, const char* key) {
    auto found = info.find(key);
    if (found == info.end() || !found->second.asString())
        return std::nullopt;
    return *found->second.asString();
}

} // namespace

// ---- Bundles

namespace bundles {

bool canOpenBundle(const std::string& bundlePath) {
    return !bundlePath.empty() && isFolder(bundlePath);
}

std::optional<PlistValue> infoDictionary(const std::string& bundlePath) {
    if (bundlePath.empty())
        return std::nullopt;
    auto contents = readPlainFile(bundlePath + "/Contents/Info.plist", kMaxInfoFileSize);
    if (!contents)
        return std::nullopt;
    auto value = plist::decode(*contents);
    if (!value || !value->asDictionary())
        return std::nullopt;
    return value;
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

PlistDictionary localized(const std::string& bundlePath, PlistDictionary info) {
    // The first of the user's languages that the bundle has is the one it is shown in.
    const std::string resources = bundlePath + "/Contents/Resources/";
    for (const auto& language : preferredLocalizations()) {
        const std::string folder = resources + language + ".lproj";
        if (!isFolder(folder))
            continue;
        if (auto contents = readPlainFile(folder + "/InfoPlist.strings", kMaxInfoFileSize))
            if (auto pairs = parseStringsFile(*contents))
                for (auto& [key, value] : *pairs)
                    info.insert_or_assign(key, PlistValue(value));
        break;
    }
    return info;
}

} // namespace bundles

std::optional<ApplicationDescription> describeBundle(const std::string& bundlePath) {
    if (!bundles::canOpenBundle(bundlePath))
        return std::nullopt;
    ApplicationDescription description;
    description.path = bundlePath;
    description.bundleFiles = {Url::fileURLWithPath(bundlePath, true)};
    PlistDictionary info;
    if (auto value = bundles::infoDictionary(bundlePath))
        info = *value->asDictionary();
    description.displayName = textOf(info, "CFBundleDisplayName");
    description.bundleName = textOf(info, "CFBundleName");
    description.executableName = textOf(info, "CFBundleExecutable");
    description.identifier = textOf(info, "CFBundleIdentifier");
    // An empty identifier names nothing; taking it as one would relate every file to the app.
    if (description.identifier && description.identifier->empty())
        description.identifier.reset();
    description.localizedDisplayName =
        textOf(bundles::localized(bundlePath, std::move(info)), "CFBundleDisplayName");
    return description;
}

// ---- Desktop entries

bool isAppImageName(const std::string& name) {
    if (name.size() <= 9)
        return false;
    std::string extension = name.substr(name.size() - 9);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".appimage";
}

bool isRegularFile(const std::string& path, bool followLinks) {
    struct stat st;
    int result = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    return result == 0 && S_ISREG(st.st_mode);
}

namespace {

// The desktop-file id of an entry path: relative to the applications folder holding it.
std::string entryIdFor(const SystemLayout& layout, const std::string& path,
                       const std::string& home) {
    std::vector<std::string> folders{layout.localApplicationsFolder(home)};
    for (auto& folder : layout.systemApplicationFolders(home))
        folders.push_back(std::move(folder));
    for (const auto& folder : folders)
        if (!folder.empty() && isInsideFolder(path, folder))
            return desktopFileId(path.substr(withoutTrailingSlashes(folder).size() + 1));
    return lastPathComponent(path);
}

} // namespace

std::optional<ApplicationDescription>
describeDesktopEntry(const SystemLayout& layout, const std::string& path, const std::string& id,
                     const std::optional<DesktopEntry>& entry) {
    if (!entry || !entry->isShownApplication())
        return std::nullopt;
    ApplicationDescription description;
    description.path = path;
    description.desktopFileId = id;
    const std::string flatpak = entry->string("X-Flatpak").value_or(std::string());
    if (!flatpak.empty()) {
        description.flatpakId = flatpak;
        description.identifier = flatpak;
    } else {
        description.identifier = reverseDnsIdentifier(id);
    }
    if (const auto name = entry->localeString("Name"); name && !name->empty()) {
        description.displayName = *name;
        description.localizedDisplayName = *name;
        description.titleName = *name;
    }
    description.bundleName = id.substr(0, id.size() - std::string_view(".desktop").size());
    if (auto program = entry->execProgram()) {
        description.executableName = lastPathComponent(*program);
        description.program = resolveExecProgram(layout, *program);
    }
    description.startupWMClass = entry->string("StartupWMClass");
    if (auto icon = entry->string("Icon");
        icon && !icon->empty() && icon->find('/') == std::string::npos)
        description.iconName = std::move(icon);
    return description;
}

ApplicationDescription describeAppImage(const std::string& path) {
    ApplicationDescription description;
    description.path = path;
    const std::string name = lastPathComponent(path);
    const std::string stem = name.substr(0, name.size() - 9);
    description.displayName = stem;
    description.localizedDisplayName = stem;
    description.titleName = stem;
    description.bundleName = stem;
    description.executableName = name;
    description.program = path;
    description.bundleFiles = {Url::fileURLWithPath(path, false)};
    return description;
}

namespace {

// "NAME=value", as env takes a setting (an option or anything else is not one).
bool isEnvSetting(const std::string& argument) {
    const auto equals = argument.find('=');
    if (equals == 0 || equals == std::string::npos)
        return false;
    return std::all_of(argument.begin(), argument.begin() + static_cast<long>(equals),
                       [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

} // namespace

std::optional<Url> launchedProgramItem(const SystemLayout& layout, const DesktopEntry& entry,
                                       const std::string& home) {
    const std::string cleanHome = withoutTrailingSlashes(home);
    if (cleanHome.empty() || cleanHome == "/")
        return std::nullopt;
    // The program word itself: whatever a launcher (a shell, an interpreter, env with options)
    // is given to run is an argument, and an argument is never the entry's own program. Only
    // "env NAME=value ... program" still starts the program itself, with settings.
    const auto arguments = entry.execArguments();
    if (!arguments || arguments->empty())
        return std::nullopt;
    std::size_t word = 0;
    if (lastPathComponent(arguments->front()) == "env") {
        for (word = 1; word < arguments->size() && isEnvSetting((*arguments)[word]); ++word) {
        }
        if (word >= arguments->size())
            return std::nullopt;
    }
    const auto resolved = resolveExecProgram(layout, (*arguments)[word]);
    // A program outside the home folder belongs to the system (or a package manager).
    if (!resolved || !isInsideFolder(*resolved, cleanHome))
        return std::nullopt;
    const std::string& program = *resolved;
    // Something the entry can start: an executable plain file (a link is taken as itself, and
    // only when what it leads to is one). A data file or a folder never is.
    struct stat st;
    if (::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0 ||
        ::access(program.c_str(), X_OK) != 0)
        return std::nullopt;
    // ... in a place programs are installed into. An unpacked application's folder goes with
    // its program.
    std::optional<std::string> item;
    for (const auto& folder : layout.homeProgramFolders(cleanHome)) {
        if (!isInsideFolder(program, folder))
            continue;
        const std::string rest = program.substr(folder.size() + 1);
        const auto slash = rest.find('/');
        item = slash == std::string::npos ? program : folder + "/" + rest.substr(0, slash);
        break;
    }
    const std::string userPrograms = cleanHome + "/.local/bin";
    if (!item && isInsideFolder(program, userPrograms) &&
        program.find('/', userPrograms.size() + 1) == std::string::npos)
        item = program;
    if (!item && isAppImageName(lastPathComponent(program)))
        item = program;
    if (!item || ::lstat(item->c_str(), &st) != 0)
        return std::nullopt;
    return Url::fileURLWithPath(*item, S_ISDIR(st.st_mode));
}

bool isInsideFolder(const std::string& path, const std::string& folder) {
    const std::string parent = withoutTrailingSlashes(folder);
    if (parent.empty() || parent == "/")
        return !path.empty() && path.front() == '/' && path.size() > 1;
    return path.size() > parent.size() + 1 && path.starts_with(parent) &&
           path[parent.size()] == '/';
}

std::optional<std::string> resolveExecProgram(const SystemLayout& layout,
                                              const std::string& program) {
    if (program.empty())
        return std::nullopt;
    if (program.find('/') != std::string::npos) {
        if (program.front() != '/')
            return std::nullopt;
        // "a/../b" could name a place other than it reads as; such a path is not taken.
        const std::string padded = program + "/";
        if (padded.find("/./") != std::string::npos || padded.find("/../") != std::string::npos)
            return std::nullopt;
        std::string collapsed;
        for (char c : program)
            if (!(c == '/' && !collapsed.empty() && collapsed.back() == '/'))
                collapsed.push_back(c);
        return collapsed;
    }
    for (const auto& folder : layout.executableSearchPath()) {
        const std::string candidate = folder + "/" + program;
        if (isRegularFile(candidate, true) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

std::optional<ApplicationDescription> describeDesktopApplication(const SystemLayout& layout,
                                                                 const std::string& path,
                                                                 const std::string& home) {
    if (path.ends_with(".desktop")) {
        const auto entry = DesktopEntry::read(path);
        auto description =
            describeDesktopEntry(layout, path, entryIdFor(layout, path, home), entry);
        if (!description)
            return std::nullopt;
        description->bundleFiles = {Url::fileURLWithPath(path, false)};
        if (auto program = launchedProgramItem(layout, *entry, home))
            description->bundleFiles.push_back(std::move(*program));
        return description;
    }
    if (isAppImageName(lastPathComponent(path)) && isRegularFile(path, false))
        return describeAppImage(path);
    return std::nullopt;
}

std::optional<ApplicationDescription>
describeApplication(const SystemLayout& layout, const std::string& path, const std::string& home) {
    if (path.empty())
        return std::nullopt;
    if (layout.applicationFormat == ApplicationFormat::Bundles)
        return describeBundle(path);
    return describeDesktopApplication(layout, path, home);
}

} // namespace platform
