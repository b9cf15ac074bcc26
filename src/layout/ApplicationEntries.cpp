#include "layout/ApplicationEntries.h"
#include "base/PathText.h"

#include "base/DirectoryListing.h"
#include "formats/DesktopEntry.h"

#include <algorithm>
#include <functional>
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

} // namespace platform
