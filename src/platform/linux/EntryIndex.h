#pragma once

#include "layout/ApplicationEntries.h"
#include "layout/SystemLayout.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::linuxbackend {

// The application entries of a layout, indexed for matching processes and windows to them.
// Built once and kept until one of the application folders changes.
class EntryIndex {
public:
    // The entry whose X-Flatpak or identifier is this id.
    const ApplicationDescription* byApplicationId(const std::string& id) const;
    // The entry whose program is this executable (also through links to it).
    const ApplicationDescription* byExecutablePath(const std::string& path) const;
    // The entry whose program has this file name; launchers (sh, env, flatpak, ...) never match.
    const ApplicationDescription* byExecutableName(const std::string& name) const;
    // The entry whose StartupWMClass (or, failing that, desktop-file id) is this window class.
    const ApplicationDescription* byWindowClass(const std::string& windowClass) const;
    // The first entry with one of these desktop-file ids.
    const ApplicationDescription* byDesktopFileIds(const std::vector<std::string>& ids) const;

    static std::shared_ptr<const EntryIndex> build(const SystemLayout& layout,
                                                   const std::string& home);

private:
    std::vector<ApplicationDescription> entries_;
    std::map<std::string, std::size_t> byId_, byPath_, byName_, byClass_, byDesktopId_;

    const ApplicationDescription* at(const std::map<std::string, std::size_t>& index,
                                     const std::string& key) const;
};

// Keeps the last index and rebuilds it when the layout's application folders change.
class EntryIndexCache {
public:
    std::shared_ptr<const EntryIndex> current(const SystemLayout& layout, const std::string& home);

private:
    std::mutex mutex_;
    std::string stamp_;
    std::shared_ptr<const EntryIndex> index_;
};

} // namespace platform::linuxbackend
