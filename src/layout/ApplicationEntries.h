#pragma once

#include "base/Url.h"
#include "layout/SystemLayout.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

// What an application says about itself on the desktop-entry format. For an entry: the
// localised Name, the desktop-file id, the program its Exec starts. For an AppImage without an
// entry: its file name.
struct ApplicationDescription {
    std::string path;                          // the entry file (or the AppImage)
    std::string desktopFileId;                 // "org.example.Paint.desktop"; empty for an AppImage
    std::optional<std::string> identifier;     // X-Flatpak, else the reverse-DNS desktop-file id
    std::optional<std::string> displayName;    // the localised Name
    std::optional<std::string> bundleName;     // the desktop-file id without ".desktop"
    std::optional<std::string> executableName; // the basename of the program
    std::optional<std::string> program;        // the program as an absolute path
    std::optional<std::string> flatpakId;      // X-Flatpak
    std::optional<std::string> startupWMClass; // StartupWMClass
    std::optional<std::string> iconName;       // Icon, when it names a theme icon (no path)
};

// The description of the application at a path: a desktop entry file that is a shown
// application, or an AppImage. Absent for anything else or anything unreadable.
std::optional<ApplicationDescription> describeDesktopApplication(const SystemLayout& layout,
                                                                 const std::string& path,
                                                                 const std::string& home);

// The program an Exec names, as an absolute path: a path as written (only when absolute and
// free of "." and ".." parts), a bare name through the layout's search path. Absent otherwise.
std::optional<std::string> resolveExecProgram(const SystemLayout& layout,
                                              const std::string& program);

// Whether path lies strictly below folder (plain text test; both absolute).
bool isInsideFolder(const std::string& path, const std::string& folder);

// The applications the user installed in the home folder, in scan order: entries of the local
// applications folder whose program lies in the home folder (neither Flatpak nor system
// programs), then AppImages directly in ~/Applications that no such entry starts. On the bundle
// format: every "*.app" below the applications folder, bundles not entered.
std::vector<Url> userApplications(const SystemLayout& layout, const std::string& home);
// The same applications of the desktop-entry format, described as they were read.
std::vector<ApplicationDescription> userApplicationDescriptions(const SystemLayout& layout,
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

} // namespace platform
