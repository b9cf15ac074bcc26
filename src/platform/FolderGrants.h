#pragma once

#include "formats/PropertyList.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

// What a stored folder token resolves to: the folder, and whether the token no longer matches
// the folder now at that place (it was replaced since the pick).
struct ResolvedGrant {
    std::string path;
    bool isStale = false;
};

// Persistent tokens for folders the user picked, and the folders access was started for.
// A token names the folder's path together with its device and inode: it resolves while the
// path still names a real folder (not a link), and is stale when the folder there is another
// one. Once grants are enforced, the delete family works only below a started folder.
class FolderGrants {
public:
    virtual ~FolderGrants() = default;
    // A token for the folder, or absent when the path does not name a folder.
    virtual std::optional<Bytes> createToken(const std::string& folder) = 0;
    // Absent when the token is damaged or its folder is gone (or is now a link).
    virtual std::optional<ResolvedGrant> resolveToken(const Bytes& token) const = 0;
    // Adds the folder to the granted roots for the rest of the process's life.
    virtual void startAccessing(const std::string& folder) = 0;

    // While false (the default) every path is allowed, as before grants existed.
    virtual void setEnforced(bool enforced) = 0;
    virtual bool isEnforced() const = 0;
    // True when the path is a granted root or lies below one (compared lexically on
    // standardised absolute paths), or when grants are not enforced.
    virtual bool allows(const std::string& path) const = 0;
    virtual std::vector<std::string> grantedRoots() const = 0;
};

// The mount points of the file systems mounted now, in mount order.
class MountedVolumes {
public:
    virtual ~MountedVolumes() = default;
    virtual std::vector<std::string> mountPoints() const = 0;
};

} // namespace platform
