#pragma once

#include "platform/FolderGrants.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform::linuxbackend {

// Folder tokens as (path, device, inode, birth time), encoded as a small binary property list.
// Granted roots are held as O_PATH folder descriptors.
class PathGrants : public FolderGrants {
public:
    std::optional<Bytes> createToken(const std::string& folder) override;
    std::optional<ResolvedGrant> resolveToken(const Bytes& token) const override;
    void startAccessing(const std::string& folder) override;
    bool startAccessing(const std::string& folder, const Bytes& token) override;
    void setEnforced(bool enforced) override;
    bool isEnforced() const override;
    bool allows(const std::string& path) const override;
    std::vector<std::string> grantedRoots() const override;
    std::optional<GrantedAnchor> anchorFor(const std::string& path) const override;

private:
    bool start(const std::string& folder, const Bytes* token);

    // The uninstaller's search runs on a worker and may ask too.
    mutable std::mutex mutex_;
    // Each granted name with the folder held for it; a folder opened through a link is held
    // under both of its names.
    std::vector<std::pair<std::string, std::shared_ptr<OpenFolder>>> roots_;
    bool enforced_ = false;
};

// Mount points read from a mountinfo file ("/proc/self/mountinfo" unless told otherwise).
class MountInfoVolumes : public MountedVolumes {
public:
    explicit MountInfoVolumes(std::string mountInfoPath = "/proc/self/mountinfo")
        : path_(std::move(mountInfoPath)) {}
    std::vector<std::string> mountPoints() const override;

private:
    std::string path_;
};

// Where removable and extra disks are mounted for the signed-in user on this desktop:
// /media/<user>, /run/media/<user> and /mnt.
std::vector<std::string> userVolumeRoots();

// The mount points of one mountinfo text (the fifth field of each line, octal escapes undone).
std::vector<std::string> parseMountInfo(const std::string& text);

} // namespace platform::linuxbackend
