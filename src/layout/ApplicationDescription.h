#pragma once

#include "base/Url.h"
#include "formats/PropertyList.h"
#include "layout/SystemLayout.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

class DesktopEntry;

// What one application says about itself, read once: everything the catalogue's menu, the
// related-file search and the uninstaller window ask of it. A bundle is described from its
// Contents/Info.plist (and the localised InfoPlist.strings); a desktop entry from its
// "[Desktop Entry]" group; an AppImage without an entry from its file name.
struct ApplicationDescription {
    std::string path;                       // the bundle, the entry file or the AppImage
    std::string desktopFileId;              // "org.example.Paint.desktop"; empty for the others
    std::optional<std::string> identifier;  // CFBundleIdentifier; X-Flatpak, else a reverse-DNS id
    std::optional<std::string> displayName; // CFBundleDisplayName; the localised Name
    std::optional<std::string> localizedDisplayName; // the same, in the user's language
    std::optional<std::string> bundleName;     // CFBundleName; the desktop-file id less ".desktop"
    std::optional<std::string> executableName; // CFBundleExecutable; the program's basename
    std::optional<std::string> program;        // the program an entry starts, as an absolute path
    std::optional<std::string> flatpakId;      // X-Flatpak
    std::optional<std::string> startupWMClass; // StartupWMClass
    std::optional<std::string> iconName;       // Icon, when it names a theme icon (no path)
    // The name alerts and the window call the application by where its file name would not do
    // (an entry's file name is an id, not a name); absent where the file name is the name.
    std::optional<std::string> titleName;
    // What is moved to the Trash as the application itself, the bundle (or entry) first: an
    // entry adds the program it launches when that is the user's (launchedProgramItem). Filled
    // when one application is described; empty in the listings (describeDesktopEntry).
    std::vector<Url> bundleFiles;

    bool operator==(const ApplicationDescription&) const = default;
};

// The installed layout's describer: the application at a path as the layout's format reads
// it. Absent where no application of the format is (no bundle folder; a file that is not a
// shown application entry nor an AppImage) or it cannot be read.
std::optional<ApplicationDescription>
describeApplication(const SystemLayout& layout, const std::string& path, const std::string& home);

// The bundle format's describer; every value absent that Info.plist does not hold as text.
std::optional<ApplicationDescription> describeBundle(const std::string& bundlePath);
// The desktop-entry format's describer: a shown application entry, or an AppImage.
std::optional<ApplicationDescription> describeDesktopApplication(const SystemLayout& layout,
                                                                 const std::string& path,
                                                                 const std::string& home);
// One entry already read, with its desktop-file id, for the listings that describe many at once
// to name and match them: its bundleFiles stay empty.
std::optional<ApplicationDescription>
describeDesktopEntry(const SystemLayout& layout, const std::string& path, const std::string& id,
                     const std::optional<DesktopEntry>& entry);

// The program an entry installs in the home, as an item of the application's own: the entry's
// own program word (never an argument, nor what env with options, a shell or an interpreter is
// given to run), when it is an executable plain file in a place programs are installed into: an
// AppImage, directly in ~/.local/bin, or a program folder of the home (homeProgramFolders; the
// application's top folder there is the item). Absent for anything else. This alone decides
// which launched program the uninstaller offers with an entry.
std::optional<Url> launchedProgramItem(const SystemLayout& layout, const DesktopEntry& entry,
                                       const std::string& home);

// The program an Exec names, as an absolute path: a path as written (only when absolute and
// free of "." and ".." parts), a bare name through the layout's search path. Absent otherwise.
std::optional<std::string> resolveExecProgram(const SystemLayout& layout,
                                              const std::string& program);

// An AppImage without an entry: named after its file.
ApplicationDescription describeAppImage(const std::string& path);
// "*.AppImage", in any case.
bool isAppImageName(const std::string& name);
// A regular file at the path (through a link in the last component when followLinks).
bool isRegularFile(const std::string& path, bool followLinks);

// Whether path lies strictly below folder (plain text test; both absolute).
bool isInsideFolder(const std::string& path, const std::string& folder);

// Reading bundles: <bundle>/Contents/Info.plist and the localised
// <bundle>/Contents/Resources/<language>.lproj/InfoPlist.strings.
namespace bundles {
// A bundle can be opened at a path when a folder is there (links followed).
bool canOpenBundle(const std::string& bundlePath);
// The Info.plist dictionary; absent when it is missing, not a plain file, too large or unreadable.
std::optional<PlistValue> infoDictionary(const std::string& bundlePath);
// The user's languages in order of preference, from LANGUAGE, then LC_ALL / LC_MESSAGES / LANG
// ("de_DE.UTF-8" gives "de_DE", "de-DE", "de"), followed by "en", "English" and "Base".
std::vector<std::string> preferredLocalizations();
// The given information with the pairs of the first of the user's languages that the bundle
// has laid over it.
PlistDictionary localized(const std::string& bundlePath, PlistDictionary info);
} // namespace bundles

} // namespace platform
