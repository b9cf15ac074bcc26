#pragma once

#include "base/OpenFolder.h"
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

// Where a removal below a granted folder starts: a descriptor of the held folder and the rest of
// the path below it.
struct GrantedAnchor {
    OpenFolder folder;
    std::string relative;
};

// Persistent tokens for folders the user picked, and the folders access was started for.
// A token names the folder's path together with the identity of the folder the path leads to
// (a link there is followed once, as the folder's own name): it resolves while the path still
// leads to a folder, and is stale when the folder there is another one.
//
// Starting access opens the folder once and holds it open until the process ends; every later
// removal below it is resolved beneath that held folder, never again by its path, so a folder
// above it swapped for a link meanwhile cannot redirect anything. Once grants are enforced,
// the delete family works only below a started folder.
class FolderGrants {
public:
    virtual ~FolderGrants() = default;
    // A token for the folder, or absent when the path does not lead to a folder.
    virtual std::optional<Bytes> createToken(const std::string& folder) = 0;
    // Absent when the token is damaged or its folder is gone.
    virtual std::optional<ResolvedGrant> resolveToken(const Bytes& token) const = 0;
    // Opens the folder and holds it as a granted root for the rest of the process's life, under
    // the path given and the path of the folder opened. Nothing is granted when it cannot be
    // opened.
    virtual void startAccessing(const std::string& folder) = 0;
    // The same, only when the folder opened at that path is the very one the token names (its
    // identity taken from the open folder itself); false when it is not, or cannot be opened.
    virtual bool startAccessing(const std::string& folder, const Bytes& token) = 0;

    // While false (the default) every path is allowed, as before grants existed.
    virtual void setEnforced(bool enforced) = 0;
    virtual bool isEnforced() const = 0;
    // True when the path is a granted root or lies below one (compared lexically on
    // standardised absolute paths), or when grants are not enforced.
    virtual bool allows(const std::string& path) const = 0;
    virtual std::vector<std::string> grantedRoots() const = 0;
    // The held folder of the deepest granted root that holds the path (a new descriptor of it),
    // and the path's rest below that root; absent when no granted root holds it.
    virtual std::optional<GrantedAnchor> anchorFor(const std::string& path) const = 0;
};

// The mount points of the file systems mounted now, in mount order.
class MountedVolumes {
public:
    virtual ~MountedVolumes() = default;
    virtual std::vector<std::string> mountPoints() const = 0;
};

} // namespace platform
