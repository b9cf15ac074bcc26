#pragma once

#include "base/Url.h"
#include "layout/ApplicationDescription.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The match keys of one application, derived from its bundle.
struct RelatedNameKeys {
    // The names the bundle declares (display, bundle, executable, localised display name) and,
    // last, the bundle identifier.
    std::vector<std::string> names;
    // The identifier's components before the one naming the application, joined with ".".
    std::optional<std::string> companyPrefix;
    // The identifier's components from the application's own one to the end.
    std::optional<std::vector<std::string>> identifierTail;

    bool operator==(const RelatedNameKeys&) const = default;
};

// The keys lower-cased once, for deciding many names quickly. Empty texts match nothing.
class RelatedNameMatcher {
public:
    explicit RelatedNameMatcher(const RelatedNameKeys& keys);
    bool matches(std::string_view entryName) const;

private:
    std::vector<std::string> names_;
    std::optional<std::string> companyPrefix_;
    std::vector<std::string> candidates_;
};

RelatedNameKeys makeRelatedNameKeys(const std::string& bundlePath);
bool isRelatedName(const std::string& entryName, const RelatedNameKeys& keys);

// The application's bundle followed by the files that belong to it: receipts, preferences,
// caches, containers, saved state and the like, found by name in a fixed set of folders, one or
// two levels deep. Only reads the file system.
std::vector<platform::Url> findRelatedFiles(const std::string& bundlePath);
// The same for an application already described (absent: nothing could be read of it).
std::vector<platform::Url>
findRelatedFiles(const std::string& bundlePath,
                 const std::optional<platform::ApplicationDescription>& application);

// The program a desktop entry launches, as an item of its own, when it lies in the home folder
// (see platform::launchedProgramItem). Absent for a bundle, a program elsewhere, or one that is
// not there.
std::optional<platform::Url> launchedProgramItem(const std::string& bundlePath,
                                                 const std::string& home);

// The scans the search is made of; each derives the keys from the bundle path.
std::vector<platform::Url> scanFolder(const std::string& bundlePath, const std::string& folder);
std::vector<platform::Url> scanLibraryFolder(const std::string& bundlePath,
                                             const std::string& folder);
std::vector<platform::Url> scanTwoLevels(const std::string& bundlePath, const std::string& folder,
                                         bool firstMatchOnly);
std::vector<platform::Url> scanTemporaryItemFolders(const std::string& bundlePath);
std::vector<platform::Url> scanHomeDotEntries(const std::string& bundlePath);
std::vector<platform::Url> findInstallReceipts(const std::string& bundlePath);

// The same scans with keys derived once.
namespace relatedscan {
std::vector<platform::Url> scanFolder(const RelatedNameMatcher& keys, const std::string& folder);
std::vector<platform::Url> scanLibraryFolder(const RelatedNameMatcher& keys,
                                             const std::string& folder);
std::vector<platform::Url> scanTwoLevels(const RelatedNameMatcher& keys, const std::string& folder,
                                         bool firstMatchOnly,
                                         const std::vector<std::string>& notLookedInto = {});
std::vector<platform::Url> scanTemporaryItemFolders(const RelatedNameMatcher& keys,
                                                    const std::string& root);
std::vector<platform::Url> scanHomeDotEntries(const RelatedNameMatcher& keys,
                                              const std::string& home);
std::vector<platform::Url> findInstallReceipts(const std::optional<std::string>& identifier,
                                               const std::string& folder);
// Related entries of every <folder>/<size>/apps of an icon theme, and the icons named as the
// entry's Icon key says (integration tools name them after the file, not the application).
std::vector<platform::Url> scanIconThemeFolders(const RelatedNameMatcher& keys,
                                                const std::string& themeFolder,
                                                const std::optional<std::string>& iconName = {});
// Related direct entries that belong to the user (in folders every user shares).
std::vector<platform::Url> scanOwnedEntries(const RelatedNameMatcher& keys,
                                            const std::string& folder);
} // namespace relatedscan
