#pragma once

#include "base/Url.h"
#include "layout/ApplicationDescription.h"
#include "layout/SystemLayout.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The applications the user installed in the home folder, in scan order: entries of the local
// applications folder whose program lies in the home folder (neither Flatpak nor system
// programs), then AppImages directly in ~/Applications that no such entry starts. On the bundle
// format: every "*.app" below the applications folder, bundles not entered.
std::vector<Url> userApplications(const SystemLayout& layout, const std::string& home);
// The same applications of the desktop-entry format, described as they were read.
std::vector<ApplicationDescription> userApplicationDescriptions(const SystemLayout& layout,
                                                                const std::string& home);

// The user's applications as the catalogue lists them, each with the text it sorts by: a
// bundle's file name, an entry's shown name (else its file name without ".desktop"). Absent
// when the applications cannot be had (no bundle folder; no home folder).
struct CatalogueApplication {
    Url url;
    std::string sortName;
};
std::optional<std::vector<CatalogueApplication>> catalogueApplications(const SystemLayout& layout,
                                                                       const std::string& home);

// The system's applications, in scan order: every shown application entry of the user's and
// the system's application folders that the catalogue does not offer. An id found twice counts
// once, the user's folder first, then the system folders in order: a copy the user edited
// stands for the system's entry, and one the user hid hides it. On the bundle format: every
// "*.app" below the system applications folder.
std::vector<Url> systemApplications(const SystemLayout& layout, const std::string& home);

// Whether the known application with this identifier is installed: one of its bundle names
// anywhere below the applications folder, or one of its desktop-file ids in the user's or the
// system's application folders.
bool isKnownApplicationInstalled(const SystemLayout& layout, const std::string& identifier,
                                 const std::string& home);

// Every application entry of the user's and the system's folders, described (the user's
// first). For matching processes to entries.
std::vector<ApplicationDescription> allApplicationEntries(const SystemLayout& layout,
                                                          const std::string& home);

// The system's applications and the descriptions of entries, kept from one call to the next
// until one of the application folders (the user's, the system's, ~/Applications) changes: adding,
// removing or replacing an entry moves its folder's modification time. After a change, and at
// every call while a folder changed in the last moments (a change within the file system's time
// granularity would not show), each reading is read again, and a kept one that reads the same is
// kept as it is. Safe to call from any thread.
std::vector<Url> keptSystemApplications(const SystemLayout& layout, const std::string& home);
std::optional<ApplicationDescription> keptDesktopApplication(const SystemLayout& layout,
                                                             const std::string& path,
                                                             const std::string& home);
// The state of the application folders those readings follow; the same text as long as no
// entry or folder in them was added, removed or replaced. Empty when it cannot tell.
std::string applicationFoldersStamp(const SystemLayout& layout, const std::string& home);
// Many at once: the folders are looked at once for all of them.
std::vector<std::optional<ApplicationDescription>>
keptDesktopApplications(const SystemLayout& layout, const std::vector<std::string>& paths,
                        const std::string& home);

} // namespace platform
