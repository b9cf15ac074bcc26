#pragma once

#include "base/Url.h"

#include <optional>
#include <string>
#include <vector>

// The catalogue of application bundles ("*.app") below the applications folder, sorted by file
// name ignoring case. One shared instance; creating it scans once.
class DVApplications {
public:
    DVApplications();
    static DVApplications& shared();

    std::vector<platform::Url> applicationsSorted;

    // Rescans the applications folder and replaces the list.
    void reloadApplications();
    // Drops every entry whose path no longer exists; adds nothing.
    void pruneMissingApplications();

    // The bundle readers of the file toolbox, reached from here too.
    static std::optional<std::string> bundleIdentifierForApplication(const std::string& nameOrPath);
    static std::optional<std::string> infoPlistDisplayName(const std::string& bundlePath);
    static std::optional<std::string> infoPlistBundleName(const std::string& bundlePath);
    static std::optional<std::string> infoPlistExecutable(const std::string& bundlePath);
    static std::string applicationDisplayName(const platform::Url& bundle);
    // applicationDisplayName of each, in order.
    static std::vector<std::string>
    applicationDisplayNames(const std::vector<platform::Url>& bundles);

private:
    // The state of the application folders when the list was last read or checked against the
    // disk (empty: unknown).
    std::string checkedStamp_;
};
