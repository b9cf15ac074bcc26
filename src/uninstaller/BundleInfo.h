#pragma once

#include "formats/PropertyList.h"
#include "layout/ApplicationEntries.h"

#include <optional>
#include <string>
#include <vector>

// Reading application bundles: <bundle>/Contents/Info.plist and the localised
// <bundle>/Contents/Resources/<language>.lproj/InfoPlist.strings.
namespace bundleinfo {

// A bundle can be opened at a path when a folder is there (links followed).
bool canOpenBundle(const std::string& bundlePath);
// The Info.plist dictionary; absent when it is missing, not a plain file, too large or unreadable.
std::optional<platform::PlistValue> infoDictionary(const std::string& bundlePath);
// The text stored under key in the Info.plist, absent when missing or not text.
std::optional<std::string> infoString(const std::string& bundlePath, const std::string& key);
// The user's languages in order of preference, from LANGUAGE, then LC_ALL / LC_MESSAGES / LANG
// ("de_DE.UTF-8" gives "de_DE", "de-DE", "de"), followed by "en", "English" and "Base".
std::vector<std::string> preferredLocalizations();
// The bundle's information localised for the user's language: the Info.plist with the pairs of
// the first matching language's InfoPlist.strings laid over it. Empty when nothing is readable.
platform::PlistDictionary localizedInfoDictionary(const std::string& bundlePath);

// Whether the installed layout's applications are desktop entries rather than bundles.
bool usesDesktopEntries();
// The desktop entry (or AppImage) at the path described, on the installed layout.
std::optional<platform::ApplicationDescription> desktopApplication(const std::string& path);

} // namespace bundleinfo
