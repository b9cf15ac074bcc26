#pragma once

#include <map>
#include <optional>
#include <string>

namespace platform::linuxbackend {

// What an application bundle's Contents/Info.plist says about it.
struct BundleInfo {
    std::string path;
    std::optional<std::string> identifier; // CFBundleIdentifier
    std::optional<std::string> name;       // CFBundleName
};

// Finds the bundle an executable lies in: the innermost folder on its path whose name ends in
// ".app" and that holds Contents/Info.plist. Each bundle is read once per finder, so a finder
// should live for one listing only (bundles change on disk).
class BundleFinder {
public:
    std::optional<BundleInfo> bundleContaining(const std::string& executablePath);

private:
    std::map<std::string, BundleInfo> read_;
};

} // namespace platform::linuxbackend
