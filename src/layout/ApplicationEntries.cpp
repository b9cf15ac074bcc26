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

std::optional<ApplicationDescription> describeEntry(const SystemLayout& layout,
                                                    const std::string& path, std::string id,
                                                    std::optional<DesktopEntry> entry) {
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
    description.displayName = entry->localeString("Name");
    if (description.displayName && description.displayName->empty())
        description.displayName.reset();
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
    description.bundleName = stem;
    description.executableName = name;
    description.program = path;
    return description;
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
    if (path.ends_with(".desktop"))
        return describeEntry(layout, path, entryIdFor(layout, path, home),
                             DesktopEntry::read(path));
    if (isAppImageName(lastPathComponent(path)) && isRegularFile(path, false))
        return describeAppImage(path);
    return std::nullopt;
}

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
            auto description = describeEntry(layout, path, id, DesktopEntry::readAt(holder, name));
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
                         auto description =
                             describeEntry(layout, path, id, DesktopEntry::readAt(holder, name));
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
                    describeEntry(layout, path, id, DesktopEntry::readAt(holder, name)))
                all.push_back(std::move(*description));
        });
    return all;
}

} // namespace platform
