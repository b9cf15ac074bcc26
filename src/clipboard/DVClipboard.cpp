#include "clipboard/DVClipboard.h"

#include "base/TextCase.h"
#include "base/UnicodeText.h"
#include "cleanup/DVDiskUtility.h"
#include "layout/ApplicationEntries.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "settings/PreferenceKeys.h"
#include "uninstaller/DVApplications.h"

#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <utility>

namespace {

platform::UserDefaults* store() {
    return platform::Platform::current().defaults.get();
}

bool existsAtPath(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool pathBegins(const std::string& path, const std::string& prefix) {
    return path.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

DVClipboard::DVClipboard() {
    loadClipboard();
}

void DVClipboard::loadClipboard() {
    const auto* defaults = store();
    isClipboardEnabled = defaults && defaults->boolForKey(keys::ClipboardEnabled);
    clipboardData.clear();
    if (!defaults)
        return;
    const auto data = defaults->dataForKey(keys::ClipboardContent);
    if (!data)
        return;
    const auto value = platform::plist::decode(*data);
    const auto history = value ? decodeHistory(*value) : std::nullopt;
    if (!history)
        return;
    for (const auto& text : *history)
        if (text.size() <= maxEntryBytes)
            clipboardData.push_back(text);
    trimHistory();
}

void DVClipboard::trimHistory() {
    const auto entries = static_cast<std::size_t>(std::max(clipboardSize, 0));
    std::size_t bytes = 0, kept = 0;
    for (; kept < clipboardData.size() && kept < entries; ++kept) {
        bytes += clipboardData[kept].size();
        if (bytes > maxHistoryBytes)
            break;
    }
    clipboardData.resize(kept);
}

void DVClipboard::addClipboardItem(const std::string& text) {
    if (text.empty() || !isClipboardEnabled || text.size() > maxEntryBytes)
        return;
    if (!clipboardData.empty() && clipboardData.front() == text)
        return;
    clipboardData.insert(clipboardData.begin(), text);
    trimHistory();
    storeHistory();
}

void DVClipboard::clearClipboardData() {
    clipboardData.clear();
    storeHistory();
    // The history leaves the disk now, not at the store's next write.
    if (auto* defaults = store())
        defaults->synchronize();
}

void DVClipboard::refreshApplications() {
    const auto& layout = platform::Platform::current().locations;
    const std::string home = DVDiskUtility::shared().homeRelativePath("");
    // No system applications folder at all: the lists stay as they were.
    const auto folders = layout.systemApplicationFolders(home);
    if (std::none_of(folders.begin(), folders.end(), isFolder))
        return;
    names_.clear();
    home_ = home;
    blacklistedApplicationsSorted.clear();
    loadBlacklist();
    systemApplications = platform::keptSystemApplications(layout, home);
    // Every name the lists will show or sort by, read at once.
    if (layout.applicationFormat == platform::ApplicationFormat::DesktopEntries) {
        std::vector<const platform::Url*> urls;
        std::vector<std::string> paths;
        for (const auto* list : {&systemApplications, &DVApplications::shared().applicationsSorted})
            for (const auto& url : *list) {
                urls.push_back(&url);
                paths.push_back(url.path());
            }
        const auto described = platform::keptDesktopApplications(layout, paths, home);
        for (std::size_t i = 0; i < paths.size(); ++i)
            names_.emplace(paths[i], nameOf(described[i], *urls[i]));
    }
    buildApplicationsSorted();
    home_.clear();
}

bool DVClipboard::isBlacklisted(const platform::Url& application) const {
    return std::any_of(
        blacklistedApplicationsSorted.begin(), blacklistedApplicationsSorted.end(),
        [&](const platform::Url& entry) { return pathBegins(entry.path(), application.path()); });
}

void DVClipboard::addToBlacklist(const platform::Url& application) {
    if (isBlacklisted(application))
        return;
    blacklistedApplicationsSorted.push_back(application);
    sortApplications(blacklistedApplicationsSorted);
    storeBlacklist();
}

void DVClipboard::removeFromBlacklist(const platform::Url& given) {
    // The caller may hand in an entry of the blacklist itself, which the removal destroys.
    const platform::Url application = given;
    const std::string url = application.absoluteString();
    std::erase_if(blacklistedApplicationsSorted,
                  [&](const platform::Url& entry) { return entry.absoluteString() == url; });
    storeBlacklist();
    applicationsSorted.push_back(application);
    sortApplications(applicationsSorted);
}

std::string DVClipboard::applicationName(const platform::Url& application) const {
    const auto& layout = platform::Platform::current().locations;
    if (layout.applicationFormat == platform::ApplicationFormat::Bundles)
        return application.lastPathComponent();
    // An entry shows the name the desktop gives it; each is read once per refresh.
    if (auto known = names_.find(application.path()); known != names_.end())
        return known->second;
    const std::string home = home_.empty() ? DVDiskUtility::shared().homeRelativePath("") : home_;
    std::string name =
        nameOf(platform::keptDesktopApplication(layout, application.path(), home), application);
    names_[application.path()] = name;
    return name;
}

std::string DVClipboard::nameOf(const std::optional<platform::ApplicationDescription>& description,
                                const platform::Url& application) {
    if (description && description->displayName && !description->displayName->empty())
        return *description->displayName;
    return application.deletingPathExtension();
}

void DVClipboard::refreshBlacklist() {
    blacklistedApplicationsSorted.clear();
    loadBlacklist();
}

void DVClipboard::loadBlacklist() {
    const auto* defaults = store();
    const auto data =
        defaults ? defaults->dataForKey(keys::ClipboardBlacklistedApplications) : std::nullopt;
    if (data) {
        const auto value = platform::plist::decode(*data);
        if (const auto urls = value ? decodeApplications(*value) : std::nullopt)
            for (const auto& url : *urls)
                if (existsAtPath(url.path()))
                    blacklistedApplicationsSorted.push_back(url);
    }
    sortApplications(blacklistedApplicationsSorted);
}

void DVClipboard::buildApplicationsSorted() {
    applicationsSorted.clear();
    for (const auto& url : systemApplications)
        if (!isBlacklisted(url))
            applicationsSorted.push_back(url);
    for (const auto& url : DVApplications::shared().applicationsSorted)
        if (!isBlacklisted(url))
            applicationsSorted.push_back(url);
    sortApplications(applicationsSorted);
}

void DVClipboard::sortApplications(std::vector<platform::Url>& list) const {
    std::vector<std::pair<std::string, platform::Url>> keyed;
    keyed.reserve(list.size());
    for (auto& url : list)
        keyed.emplace_back(
            platform::canonicalComposition(platform::lowercased(applicationName(url))),
            std::move(url));
    // UTF-8 byte order is the order of the Unicode scalar values.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    list.clear();
    for (auto& entry : keyed)
        list.push_back(std::move(entry.second));
}

platform::PlistValue DVClipboard::encodeHistory(const std::vector<std::string>& history) {
    platform::PlistArray array;
    array.reserve(history.size());
    for (const auto& text : history)
        array.emplace_back(text);
    return platform::PlistValue(std::move(array));
}

std::optional<std::vector<std::string>>
DVClipboard::decodeHistory(const platform::PlistValue& value) {
    const auto* array = value.asArray();
    if (!array)
        return std::nullopt;
    std::vector<std::string> history;
    history.reserve(array->size());
    for (const auto& element : *array) {
        const auto* text = element.asString();
        if (!text)
            return std::nullopt;
        history.push_back(*text);
    }
    return history;
}

// A URL is stored in its standard keyed form, {"relative": "file:///..."}.
platform::PlistValue DVClipboard::encodeApplications(const std::vector<platform::Url>& urls) {
    platform::PlistArray array;
    array.reserve(urls.size());
    for (const auto& url : urls)
        array.emplace_back(platform::PlistDictionary{{"relative", url.absoluteString()}});
    return platform::PlistValue(std::move(array));
}

std::optional<std::vector<platform::Url>>
DVClipboard::decodeApplications(const platform::PlistValue& value) {
    const auto* array = value.asArray();
    if (!array)
        return std::nullopt;
    std::vector<platform::Url> urls;
    for (const auto& element : *array) {
        const auto* relative = element.find("relative");
        const auto* text = relative ? relative->asString() : nullptr;
        if (!text)
            return std::nullopt;
        // A URL relative to a base, or one that names no local file, names no application here.
        if (element.find("base"))
            continue;
        if (auto url = platform::Url::fromString(*text))
            urls.push_back(std::move(*url));
    }
    return urls;
}

void DVClipboard::storeHistory() const {
    auto* defaults = store();
    if (!defaults)
        return;
    if (const auto bytes = platform::plist::encodeBinary(encodeHistory(clipboardData)))
        defaults->setObject(platform::PlistValue(*bytes), keys::ClipboardContent);
}

void DVClipboard::storeBlacklist() const {
    auto* defaults = store();
    if (!defaults)
        return;
    if (const auto bytes =
            platform::plist::encodeBinary(encodeApplications(blacklistedApplicationsSorted)))
        defaults->setObject(platform::PlistValue(*bytes), keys::ClipboardBlacklistedApplications);
}
