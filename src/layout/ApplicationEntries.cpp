#include "layout/ApplicationEntries.h"

#include "base/DirectoryListing.h"
#include "base/FolderStamp.h"
#include "base/PathText.h"
#include "formats/DesktopEntry.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Folders of entries are shallow; deeper trees are not the format's.
constexpr int kMaxEntryDepth = 4;

// The direct entries of a folder. The folder itself may be reached through a link (a data
// folder often is); nothing below it is.
bool listFolder(const std::string& path, bool throughLink, std::vector<DirectoryEntry>& out) {
    using Links = DirectoryListing::Links;
    auto entries = listDirectory(path, throughLink ? Links::Follow : Links::DoNotFollow);
    if (!entries)
        return false;
    out = std::move(*entries);
    return true;
}

// Every "*.desktop" below an applications folder, in listing order, with its desktop-file id
// and the open folder holding it (so that reading it needs no path lookup).
using EntryVisitor = std::function<void(const std::string& path, const std::string& id, int holder,
                                        const std::string& name)>;

void visitEntries(DirectoryListing listing, const std::string& folder, const std::string& relative,
                  int depth, const EntryVisitor& visit) {
    while (auto entry = listing.next()) {
        if (entry->isHidden())
            continue;
        const std::string path = relative.empty() ? entry->name : relative + "/" + entry->name;
        if (entry->isFolder()) {
            // Subfolders are opened inside their parent, never through a link.
            if (depth < kMaxEntryDepth)
                visitEntries(DirectoryListing::openInside(listing.descriptor(), entry->name),
                             folder, path, depth + 1, visit);
        } else if (entry->name.size() > 8 && entry->name.ends_with(".desktop")) {
            visit(folder + "/" + path, desktopFileId(path), listing.descriptor(), entry->name);
        }
    }
}

// The folder itself may be reached through a link (a data folder often is).
void visitEntries(const std::string& folder, const EntryVisitor& visit) {
    if (folder.empty())
        return;
    visitEntries(DirectoryListing::open(folder, DirectoryListing::Links::Follow), folder, "", 0,
                 visit);
}

// The scan of bundles: depth-first, hidden entries skipped, bundles not entered, links
// never entered.
void collectBundles(const std::string& folder, std::vector<Url>& out) {
    std::vector<DirectoryEntry> entries;
    if (!listFolder(folder, true, entries))
        return;
    for (const auto& entry : entries) {
        if (entry.name[0] == '.')
            continue;
        const std::string path = folder + "/" + entry.name;
        if (pathExtension(entry.name) == "app") {
            struct stat st;
            out.push_back(
                Url::fileURLWithPath(path, ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)));
        } else if (entry.isFolder()) {
            collectBundles(path, out);
        }
    }
}

// An entry of the user's that starts a program in the home: an application the user installed.
// Sandboxed and system programs belong to their package manager.
bool isInstalledInHome(const ApplicationDescription& description, const std::string& home) {
    return !description.flatpakId && description.program &&
           isInsideFolder(*description.program, withoutTrailingSlashes(home));
}

std::vector<std::string> applicationFolders(const SystemLayout& layout, const std::string& home) {
    std::vector<std::string> folders{layout.localApplicationsFolder(home)};
    for (auto& folder : layout.systemApplicationFolders(home))
        folders.push_back(std::move(folder));
    return folders;
}

} // namespace

std::vector<ApplicationDescription> userApplicationDescriptions(const SystemLayout& layout,
                                                                const std::string& home) {
    std::vector<ApplicationDescription> found;
    if (layout.applicationFormat == ApplicationFormat::Bundles || !isUsableHome(home))
        return found;
    const std::string cleanHome = withoutTrailingSlashes(home);
    std::set<std::string> programs;
    visitEntries(
        withoutTrailingSlashes(layout.localApplicationsFolder(home)),
        [&](const std::string& path, const std::string& id, int holder, const std::string& name) {
            auto description =
                describeDesktopEntry(layout, path, id, DesktopEntry::readAt(holder, name));
            if (!description || !isInstalledInHome(*description, cleanHome))
                return;
            programs.insert(*description->program);
            found.push_back(std::move(*description));
        });
    std::vector<DirectoryEntry> images;
    const std::string folder = cleanHome + "/Applications";
    if (listFolder(folder, false, images))
        for (const auto& image : images) {
            const std::string path = folder + "/" + image.name;
            if (image.name[0] != '.' && isAppImageName(image.name) && !programs.count(path) &&
                isRegularFile(path, false))
                found.push_back(describeAppImage(path));
        }
    return found;
}

std::vector<Url> userApplications(const SystemLayout& layout, const std::string& home) {
    std::vector<Url> found;
    if (layout.applicationFormat == ApplicationFormat::Bundles) {
        collectBundles(withoutTrailingSlashes(layout.applicationsFolder), found);
        return found;
    }
    for (const auto& description : userApplicationDescriptions(layout, home))
        found.push_back(Url::fileURLWithPath(description.path, false));
    return found;
}

std::optional<std::vector<CatalogueApplication>> catalogueApplications(const SystemLayout& layout,
                                                                       const std::string& home) {
    std::vector<CatalogueApplication> found;
    if (layout.applicationFormat == ApplicationFormat::Bundles) {
        const std::string folder = withoutTrailingSlashes(layout.localApplicationsFolder(home));
        struct stat st;
        if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return std::nullopt;
        for (auto& url : userApplications(layout, home)) {
            std::string name = url.lastPathComponent();
            found.push_back({std::move(url), std::move(name)});
        }
        return found;
    }
    // A user who never installed an entry has no folder of them, yet may have AppImages.
    if (home.empty())
        return std::nullopt;
    for (auto& app : userApplicationDescriptions(layout, home)) {
        Url url = Url::fileURLWithPath(app.path, false);
        std::string name = app.displayName.value_or("");
        if (name.empty())
            name = url.deletingPathExtension();
        found.push_back({std::move(url), std::move(name)});
    }
    return found;
}

std::vector<Url> systemApplications(const SystemLayout& layout, const std::string& home) {
    std::vector<Url> found;
    if (layout.applicationFormat == ApplicationFormat::Bundles) {
        for (const auto& folder : layout.systemApplicationFolders(home))
            collectBundles(withoutTrailingSlashes(folder), found);
        return found;
    }
    std::set<std::string> seen;
    // The user's own entries come first and hide the system's of the same id (a copy the user
    // edited, or hid): the running application is matched to that copy too. The ones the
    // catalogue offers are the user's applications, not the system's.
    if (isUsableHome(home)) {
        visitEntries(withoutTrailingSlashes(layout.localApplicationsFolder(home)),
                     [&](const std::string& path, const std::string& id, int holder,
                         const std::string& name) {
                         seen.insert(id);
                         auto description = describeDesktopEntry(
                             layout, path, id, DesktopEntry::readAt(holder, name));
                         if (description && !isInstalledInHome(*description, home))
                             found.push_back(Url::fileURLWithPath(path, false));
                     });
    }
    for (const auto& folder : layout.systemApplicationFolders(home))
        visitEntries(withoutTrailingSlashes(folder),
                     [&](const std::string& path, const std::string& id, int holder,
                         const std::string& name) {
                         if (!seen.insert(id).second)
                             return;
                         auto entry = DesktopEntry::readAt(holder, name);
                         if (entry && entry->isShownApplication())
                             found.push_back(Url::fileURLWithPath(path, false));
                     });
    return found;
}

bool isKnownApplicationInstalled(const SystemLayout& layout, const std::string& identifier,
                                 const std::string& home) {
    const KnownApplication* known = layout.knownApplication(identifier);
    if (!known)
        return false;
    if (layout.applicationFormat == ApplicationFormat::Bundles) {
        std::vector<Url> bundles;
        collectBundles(withoutTrailingSlashes(layout.applicationsFolder), bundles);
        for (const auto& bundle : bundles)
            for (const auto& name : known->bundleNames)
                if (bundle.lastPathComponent() == name)
                    return true;
        return false;
    }
    for (const auto& folder : applicationFolders(layout, home))
        for (const auto& id : known->desktopEntryIds)
            if (!folder.empty() && isRegularFile(withoutTrailingSlashes(folder) + "/" + id, true))
                return true;
    return false;
}

std::vector<ApplicationDescription> allApplicationEntries(const SystemLayout& layout,
                                                          const std::string& home) {
    std::vector<ApplicationDescription> all;
    if (layout.applicationFormat == ApplicationFormat::Bundles)
        return all;
    std::set<std::string> seen;
    for (const auto& folder : applicationFolders(layout, home))
        visitEntries(withoutTrailingSlashes(folder), [&](const std::string& path,
                                                         const std::string& id, int holder,
                                                         const std::string& name) {
            if (!seen.insert(id).second)
                return;
            if (auto description =
                    describeDesktopEntry(layout, path, id, DesktopEntry::readAt(holder, name)))
                all.push_back(std::move(*description));
        });
    return all;
}

namespace {

// A reading kept with the refresh of the folders it was last found true at.
template <class T> struct Kept {
    T value;
    unsigned refresh = 0;
};

// What was read from the application folders, and the state of the folders it was read from.
// While the folders are as they were, a reading is answered as kept. When they changed, or are
// changing now, each reading is read again when next asked for, and where it reads the same the
// kept one stays: the folders changing leaves the memory as it was.
struct KeptReadings {
    std::mutex mutex;
    std::string stamp;
    // Moves on each time the folders may have changed: a reading of an older refresh is read
    // again before it is answered.
    unsigned refresh = 1;
    // The folders below the watched ones, found when the stamp was taken: an entry in one of them
    // changes that folder, not the one above.
    std::vector<std::string> subfolders;
    std::optional<Kept<std::vector<Url>>> system;
    std::map<std::string, Kept<std::optional<ApplicationDescription>>> described;
};

// The kept reading when it still holds, else the one just read (the kept one when it reads the
// same, so that nothing new is kept).
template <class T, class Read> const T& confirmed(Kept<T>& kept, unsigned refresh, Read read) {
    if (kept.refresh != refresh) {
        T fresh = read();
        if (!(fresh == kept.value))
            kept.value = std::move(fresh);
        kept.refresh = refresh;
    }
    return kept.value;
}

// Readings not asked for over this many refreshes (an entry removed long ago) are let go.
constexpr unsigned kForgottenAfter = 64;

KeptReadings& kept() {
    static KeptReadings readings;
    return readings;
}

std::vector<std::string> watchedFolders(const SystemLayout& layout, const std::string& home) {
    std::vector<std::string> folders;
    for (auto& folder : applicationFolders(layout, home))
        if (!folder.empty())
            folders.push_back(withoutTrailingSlashes(folder));
    if (isUsableHome(home))
        folders.push_back(withoutTrailingSlashes(home) + "/Applications");
    return folders;
}

// The folders that the entry scan enters below a watched folder.
void collectSubfolders(const std::string& folder, bool throughLink, int depth,
                       std::vector<std::string>& out) {
    std::vector<DirectoryEntry> entries;
    if (depth >= kMaxEntryDepth || !listFolder(folder, throughLink, entries))
        return;
    for (const auto& entry : entries)
        if (entry.isFolder() && !entry.isHidden()) {
            out.push_back(folder + "/" + entry.name);
            collectSubfolders(out.back(), false, depth + 1, out);
        }
}

// The layout the readings belong to, and each folder's identity and modification time; empty
// when nothing may be kept (a folder changed in the last moments).
std::string foldersStamp(const SystemLayout& layout, const std::string& home,
                         const std::vector<std::string>& folders) {
    std::string stamp = home;
    stamp += '\n';
    stamp += layout.systemRoot;
    for (const auto& [name, value] : layout.environment) {
        stamp += '\n';
        stamp += name;
        stamp += '=';
        stamp += value;
    }
    for (const auto& folder : folders) {
        stamp += '\n';
        stamp += folder;
        const auto folderState = folderStamp(folder);
        if (!folderState)
            continue;
        if (folderState->recentlyChanged)
            return {};
        stamp += folderState->text;
    }
    return stamp;
}

// The kept readings, their refresh moved on when the folders changed or are changing now; null
// when nothing may be kept (bundles: their tree is deeper than the folders watched).
KeptReadings* current(const SystemLayout& layout, const std::string& home) {
    KeptReadings& readings = kept();
    if (layout.applicationFormat != ApplicationFormat::DesktopEntries) {
        readings.stamp.clear();
        readings.system.reset();
        readings.described.clear();
        return nullptr;
    }
    std::vector<std::string> folders = watchedFolders(layout, home);
    const std::size_t watched = folders.size();
    folders.insert(folders.end(), readings.subfolders.begin(), readings.subfolders.end());
    std::string stamp = foldersStamp(layout, home, folders);
    if (!stamp.empty() && stamp == readings.stamp)
        return &readings;
    ++readings.refresh;
    for (auto it = readings.described.begin(); it != readings.described.end();)
        it = readings.refresh - it->second.refresh > kForgottenAfter ? readings.described.erase(it)
                                                                     : std::next(it);
    readings.subfolders.clear();
    folders.resize(watched);
    for (std::size_t i = 0; i < watched; ++i)
        collectSubfolders(folders[i], true, 0, readings.subfolders);
    folders.insert(folders.end(), readings.subfolders.begin(), readings.subfolders.end());
    // Empty while a folder is changing: the next call moves the refresh on again.
    readings.stamp = foldersStamp(layout, home, folders);
    return &readings;
}

} // namespace

std::vector<Url> keptSystemApplications(const SystemLayout& layout, const std::string& home) {
    std::lock_guard lock(kept().mutex);
    KeptReadings* readings = current(layout, home);
    if (!readings)
        return systemApplications(layout, home);
    if (!readings->system)
        readings->system =
            Kept<std::vector<Url>>{systemApplications(layout, home), readings->refresh};
    return confirmed(*readings->system, readings->refresh,
                     [&] { return systemApplications(layout, home); });
}

std::vector<std::optional<ApplicationDescription>>
keptDesktopApplications(const SystemLayout& layout, const std::vector<std::string>& paths,
                        const std::string& home) {
    std::lock_guard lock(kept().mutex);
    KeptReadings* readings = current(layout, home);
    std::vector<std::string> folders;
    if (readings) {
        folders = watchedFolders(layout, home);
        folders.insert(folders.end(), readings->subfolders.begin(), readings->subfolders.end());
    }
    std::vector<std::optional<ApplicationDescription>> described;
    described.reserve(paths.size());
    for (const auto& path : paths) {
        // Only what lies directly in a watched folder changes that folder when it changes.
        const bool watched = std::any_of(folders.begin(), folders.end(), [&](const auto& folder) {
            return isInsideFolder(path, folder) &&
                   path.find('/', folder.size() + 1) == std::string::npos;
        });
        if (!watched) {
            described.push_back(describeDesktopApplication(layout, path, home));
            continue;
        }
        const auto read = [&] {
            return describeDesktopApplication(layout, path, home);
        };
        auto found = readings->described.find(path);
        if (found == readings->described.end())
            found =
                readings->described
                    .emplace(path,
                             Kept<std::optional<ApplicationDescription>>{read(), readings->refresh})
                    .first;
        described.push_back(confirmed(found->second, readings->refresh, read));
    }
    return described;
}

std::string applicationFoldersStamp(const SystemLayout& layout, const std::string& home) {
    std::lock_guard lock(kept().mutex);
    KeptReadings* readings = current(layout, home);
    return readings ? readings->stamp : std::string();
}

std::optional<ApplicationDescription> keptDesktopApplication(const SystemLayout& layout,
                                                             const std::string& path,
                                                             const std::string& home) {
    return std::move(keptDesktopApplications(layout, {path}, home).front());
}

} // namespace platform
