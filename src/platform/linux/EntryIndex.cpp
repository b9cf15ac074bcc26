#include "platform/linux/EntryIndex.h"

#include "base/FolderStamp.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

namespace platform::linuxbackend {

namespace {

// Programs that start other programs: their name says nothing about the application.
bool isLauncher(const std::string& name) {
    static const char* const launchers[] = {"sh",      "bash", "dash",  "zsh",      "env",
                                            "flatpak", "snap", "bwrap", "python",   "python3",
                                            "perl",    "java", "gio",   "xdg-open", "exo-open"};
    return std::find_if(std::begin(launchers), std::end(launchers), [&](const char* launcher) {
               return name == launcher;
           }) != std::end(launchers);
}

std::string realPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return {};
    return resolved;
}

std::string lowercasedAscii(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

const ApplicationDescription* EntryIndex::at(const std::map<std::string, std::size_t>& index,
                                             const std::string& key) const {
    if (key.empty())
        return nullptr;
    auto found = index.find(key);
    return found == index.end() ? nullptr : &entries_[found->second];
}

const ApplicationDescription* EntryIndex::byApplicationId(const std::string& id) const {
    return at(byId_, id);
}

const ApplicationDescription* EntryIndex::byExecutablePath(const std::string& path) const {
    return at(byPath_, path);
}

const ApplicationDescription* EntryIndex::byExecutableName(const std::string& name) const {
    return isLauncher(name) ? nullptr : at(byName_, name);
}

const ApplicationDescription* EntryIndex::byWindowClass(const std::string& windowClass) const {
    return at(byClass_, lowercasedAscii(windowClass));
}

const ApplicationDescription*
EntryIndex::byDesktopFileIds(const std::vector<std::string>& ids) const {
    for (const auto& id : ids)
        if (const auto* entry = at(byDesktopId_, id))
            return entry;
    return nullptr;
}

std::shared_ptr<const EntryIndex> EntryIndex::build(const SystemLayout& layout,
                                                    const std::string& home) {
    auto index = std::make_shared<EntryIndex>();
    index->entries_ = allApplicationEntries(layout, home);
    // The first entry wins every key: the user's own before the system's.
    for (std::size_t i = 0; i < index->entries_.size(); ++i) {
        const auto& entry = index->entries_[i];
        if (entry.flatpakId)
            index->byId_.emplace(*entry.flatpakId, i);
        if (entry.identifier)
            index->byId_.emplace(*entry.identifier, i);
        if (entry.program) {
            index->byPath_.emplace(*entry.program, i);
            if (std::string real = realPath(*entry.program); !real.empty())
                index->byPath_.emplace(real, i);
        }
        if (entry.executableName && !isLauncher(*entry.executableName))
            index->byName_.emplace(*entry.executableName, i);
        // Window classes are compared without case, as desktops do.
        if (entry.startupWMClass)
            index->byClass_.emplace(lowercasedAscii(*entry.startupWMClass), i);
        index->byDesktopId_.emplace(entry.desktopFileId, i);
    }
    for (std::size_t i = 0; i < index->entries_.size(); ++i) {
        const auto& id = index->entries_[i].desktopFileId;
        index->byClass_.emplace(lowercasedAscii(id.substr(0, id.size() - 8)), i);
    }
    return index;
}

std::shared_ptr<const EntryIndex> EntryIndexCache::current(const SystemLayout& layout,
                                                           const std::string& home) {
    // Adding, removing or replacing an entry changes its folder's modification time.
    std::string stamp = home;
    std::vector<std::string> folders{layout.localApplicationsFolder(home)};
    for (auto& folder : layout.systemApplicationFolders(home))
        folders.push_back(std::move(folder));
    // A change within the file system's timestamp granularity of the last look could leave the
    // time as it was: a folder changed in the last moments is read again every time.
    bool recent = false;
    for (const auto& folder : folders) {
        stamp += '\n';
        stamp += folder;
        if (const auto folderState = folderStamp(folder)) {
            stamp += folderState->text;
            recent = recent || folderState->recentlyChanged;
        }
    }
    for (const auto& [name, value] : layout.environment)
        stamp += "\n" + name + "=" + value;
    std::lock_guard lock(mutex_);
    if (!index_ || recent || stamp != stamp_) {
        index_ = EntryIndex::build(layout, home);
        stamp_ = std::move(stamp);
    }
    return index_;
}

} // namespace platform::linuxbackend
